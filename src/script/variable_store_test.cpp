/*
 * Unit tests pin down how VariableStore behaves. Names match regardless of letter case in the
 * system's code page, and each keeps the spelling it was first set with. Nested $NAME$ references
 * expand within fixed limits. SetVariable refuses bare self-references and, in silent runs, keeps
 * command-line properties from being overwritten. The store can be shared between a worker thread
 * and the main thread. Helpers for stripping and resolving references and for reading truth values
 * are checked alongside.
 */
#include "script/variable_store.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/code_page.h"
#include "platform/sim/sim_code_page.h"

namespace qv::script {
namespace {

TEST(VariableStore, NamesIgnoreLetterCaseAndKeepTheirSpelling) {
  VariableStore store;
  store.Set("TargetDir", "C:\\a\\");
  EXPECT_TRUE(store.Exists("TARGETDIR"));
  EXPECT_EQ(store.Get("targetdir"), "C:\\a\\");
  store.Set("TARGETDIR", "C:\\b\\");
  std::vector<std::string> list;
  // ListAll fills name and value pairs and returns the element count, so one variable gives 2. The
  // second Set matched the existing name: its value changed but its stored spelling did not.
  EXPECT_EQ(store.ListAll(list), 2u);
  EXPECT_EQ(list[0], "TargetDir");
  EXPECT_EQ(list[1], "C:\\b\\");
  // A variable with an empty name is dropped, so the count stays at one.
  store.Set("", "ignored");
  EXPECT_EQ(store.Count(), 1u);
  // Empty and absent are different.
  store.Set("EMPTY", "");
  EXPECT_TRUE(store.Exists("EMPTY"));
  EXPECT_FALSE(store.Exists("ABSENT"));
  // An absent name reads as empty text, just like a present empty value; only Exists tells the two
  // apart.
  EXPECT_EQ(store.GetVariable("ABSENT"), "");
  store.Clear();
  EXPECT_EQ(store.Count(), 0u);
}

// Names compare in the letter case of the system's code page: on a Russian system
// (1251) "ПУТЬ_ЁЛКИ" is "путь_ёлки" ("Ё" 0xA8 and "ё" 0xB8 have no case in 1252); on a
// Japanese one (932) "ア" (0x83 0x41) and "ヂ" (0x83 0x61) are two names.
TEST(VariableStore, NamesIgnoreLetterCaseInTheSystemsCodePage) {
  {
    // This code page is in force only until the end of the block, so the second store below
    // compares names under the other code page.
    text::ScopedAnsiCodePage russian(platform::sim::SimCodePageOf(1251).Description());
    VariableStore store;
    store.Set("\xCF\xD3\xD2\xDC_\xA8\xCB\xCA\xC8", "C:\\");
    EXPECT_TRUE(store.Exists("\xEF\xF3\xF2\xFC_\xB8\xEB\xEA\xE8"));
    EXPECT_EQ(store.Get("\xEF\xF3\xF2\xFC_\xB8\xEB\xEA\xE8"), "C:\\");
    // Expansion looks names up with the same case rule, and the text after the closing dollar
    // follows the inserted value.
    EXPECT_EQ(store.ExpandVariables("$\xEF\xF3\xF2\xFC_\xB8\xEB\xEA\xE8$x"), "C:\\x");
  }
  text::ScopedAnsiCodePage japanese(platform::sim::SimCodePageOf(932).Description());
  VariableStore store;
  store.Set("N\x83\x41", "a");
  store.Set("n\x83\x61", "b");
  // There are two entries because the trailing bytes are not folded together, yet the leading
  // ASCII letter still is, so looking up with a lower-case n finds the first value.
  EXPECT_EQ(store.Count(), 2u);
  EXPECT_EQ(store.Get("n\x83\x41"), "a");
}

TEST(VariableStore, ManyVariablesKeepTheirValuesAcrossGrowth) {
  VariableStore store;
  // The 5000 inserts make the store grow many times; each value is i * 7, so V4999 holds 34993.
  for (int i = 0; i < 5000; ++i) store.Set("V" + std::to_string(i), std::to_string(i * 7));
  // Every 97th name is read back through a lower-case spelling.
  for (int i = 0; i < 5000; i += 97) EXPECT_EQ(store.Get("v" + std::to_string(i)), std::to_string(i * 7));
  std::vector<std::string> list;
  store.ListAll(list);
  // The test expects insertion order: element 2 * 4999 = 9998 is the name of the last variable
  // set.
  EXPECT_EQ(list[2 * 4999], "V4999");
}

TEST(VariableStore, SetVariableNeverStoresASelfReference) {
  VariableStore store;
  // A value that is nothing but a reference to the variable being set is not stored. The variable
  // is created empty, and a later bare self-reference empties an existing value rather than
  // keeping it.
  store.SetVariable("TITLE", "$title$", "Set Variable Action");
  EXPECT_TRUE(store.Exists("TITLE"));
  EXPECT_EQ(store.Get("TITLE"), "");
  store.SetVariable("TITLE", "Demo", "Set Variable Action");
  store.SetVariable("TITLE", "$TITLE$", "Set Variable Action");
  EXPECT_EQ(store.Get("TITLE"), "");
  store.SetVariable("TITLE", "$TITLE$ 2", "Set Variable Action");
  // Text around the reference makes it more than a bare self-reference, so the value is stored as
  // written, unexpanded.
  EXPECT_EQ(store.Get("TITLE"), "$TITLE$ 2");
}

TEST(VariableStore, CommandLinePropertiesWinInSilentModeOnly) {
  struct Case {
    bool silent;
    const char* origin;
    const char* expect;
  } cases[] = {
      {true, "Set Variable Action", "D:\\Cmd\\"},
      {true, "Inject Override Command Line", "X:\\"},
      {false, "Set Variable Action", "X:\\"},
  };
  for (const auto& c : cases) {
    VariableStore store;
    store.SetSilent(c.silent);
    // Properties are name and value pairs; TARGETDIR is a name here and also appears as the value
    // of OTHER.
    store.SetCommandLineProperties({"TARGETDIR", "D:\\Cmd\\", "OTHER", "TARGETDIR"});
    // This write comes from the command line itself and gives the protected property its value.
    store.SetVariable("TARGETDIR", "D:\\Cmd\\", kOriginCommandLine);
    // In silent mode an ordinary origin leaves the command-line value in place. The override
    // origin, or any origin when not silent, replaces it. The lower-case name reaches the same
    // variable.
    store.SetVariable("targetdir", "X:\\", c.origin);
    EXPECT_EQ(store.Get("TARGETDIR"), c.expect) << c.silent << " " << c.origin;
  }
  // A name that appears only as a property's value is not protected.
  VariableStore store;
  store.SetSilent(true);
  store.SetCommandLineProperties({"OTHER", "TARGETDIR"});
  store.Set("TARGETDIR", "a");
  store.SetVariable("TARGETDIR", "b", "Set Variable Action");
  EXPECT_EQ(store.Get("TARGETDIR"), "b");
  // A property that does not exist yet is created by any origin.
  store.SetCommandLineProperties({"NEWONE", "x"});
  store.SetVariable("NEWONE", "y", "Set Variable Action");
  EXPECT_EQ(store.Get("NEWONE"), "y");
}

// The fixture holds a value that references another, an empty value, a value ending in half a
// reference, and a lone dollar sign for the expansion cases.
class Expansion : public ::testing::Test {
 protected:
  void SetUp() override {
    store.Set("TITLE", "Demo");
    store.Set("EXEDIR", "C:\\Setup\\");
    store.Set("SETUPPATH", "$EXEDIR$");
    store.Set("EMPTY", "");
    store.Set("HALF", "x$TI");
    store.Set("DOLLAR", "$");
  }
  VariableStore store;
};

TEST_F(Expansion, Cases) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"no references", "no references"},
      {"$TITLE$", "Demo"},
      {"$title$ setup", "Demo setup"},
      {"Costs $5, see $TITLE$", "Costs $5, see Demo"},
      {"$$", "$$"},
      {"$", "$"},
      {"a $ b", "a $ b"},
      {"$UNKNOWN$", "$UNKNOWN$"},
      {"$UNKNOWN$TITLE$", "$UNKNOWNDemo"},
      {"$SETUPPATH$data", "C:\\Setup\\data"},
      {"[$EMPTY$]", "[]"},
      {"$HALF$TLE$", "xDemo"},   // an inserted "$" pairs with the text after it
      {"$DOLLAR$TITLE$", "Demo"},
      {"$TITLE$$TITLE$", "DemoDemo"},
      {"$$TITLE$", "$Demo"},
  };
  // An unknown name keeps its leading dollar as text, and its closing dollar starts the next
  // reference, so $UNKNOWN$TITLE$ gives $UNKNOWN followed by Demo. Inserted values are scanned
  // again together with the text after them, as HALF and DOLLAR show.
  for (const auto& c : cases) EXPECT_EQ(store.ExpandVariables(c.in), c.out) << c.in;
}

TEST_F(Expansion, QuotedValues) {
  // Each inserted value is wrapped in double quotes; the quotes already in the input are left as
  // they are.
  EXPECT_EQ(store.ExpandQuoted("$TITLE$ = \"Demo\""), "\"Demo\" = \"Demo\"");
  // Quoting happens at each level: SETUPPATH expands to a reference whose value is quoted, and
  // that result is quoted again.
  EXPECT_EQ(store.ExpandQuoted("$SETUPPATH$"), "\"\"C:\\Setup\\\"\"");
  EXPECT_EQ(store.ExpandQuoted("$UNKNOWN$"), "$UNKNOWN$");
  // A value with double quotes stays one quoted text.
  store.Set("NAME", "O\"Brien\" or \"1");
  // Each double quote inside a value is doubled before the value is wrapped, so the result reads
  // as one quoted text.
  EXPECT_EQ(store.ExpandQuoted("$NAME$"), "\"O\"\"Brien\"\" or \"\"1\"");
}

TEST_F(Expansion, SelfReferencingChainsEnd) {
  store.Set("A", "$B$");
  store.Set("B", "$A$");
  store.Set("GROW", "x$GROW$");
  store.Set("TWICE", "$TWICE$$TWICE$");
  // A mutual reference loop still ends; only the leading bracket is checked, because the rest
  // depends on where the limit cuts in.
  EXPECT_EQ(store.ExpandVariables("[$A$]").front(), '[');
  std::string grown = store.ExpandVariables("$GROW$");
  // Each level adds one x, so after kMaxNesting levels the unexpanded reference remains at the
  // end.
  EXPECT_EQ(grown, std::string(VariableStore::kMaxNesting, 'x') + "$GROW$");
  std::string twice = store.ExpandVariables("$TWICE$");
  // TWICE doubles at every level, and kMaxInsertions caps the number of insertions, which bounds
  // the length of the result.
  EXPECT_LT(twice.size(), 10u * VariableStore::kMaxInsertions);
}

TEST(VariableStoreHelpers, References) {
  // A name comes back only for exactly one $NAME$ form; extra dollars or a missing closing dollar
  // give empty text.
  EXPECT_EQ(StripReference("$TITLE$"), "TITLE");
  EXPECT_EQ(StripReference("TITLE"), "");
  EXPECT_EQ(StripReference("$A$B$"), "");
  EXPECT_EQ(StripReference("$A"), "");
  VariableStore store;
  store.Set("A", "$B$!");
  store.Set("B", "b");
  // The whole value is expanded, and a bare name is accepted as well as a reference.
  EXPECT_EQ(ResolveReference(store, "$A$"), "b!");
  EXPECT_EQ(ResolveReference(store, "A"), "b!");
  EXPECT_EQ(ResolveReference(store, "$NONE$"), "");
  // With the third argument true, an unknown reference gives a fixed marker text instead of empty
  // text.
  EXPECT_EQ(ResolveReference(store, "$NONE$", true), "$KORVNX$");
}

TEST(VariableStoreHelpers, IsTrue) {
  // Only TRUE in any letter case, or -1, counts as true; 1, surrounding blanks and other words are
  // false.
  for (const char* t : {"TRUE", "true", "True", "-1"}) EXPECT_TRUE(IsTrue(t)) << t;
  for (const char* f : {"1", "FALSE", "", " TRUE", "yes", "-1 "}) EXPECT_FALSE(IsTrue(f)) << f;
}

TEST(VariableStore, WorkersAndTheMainThreadShareItSafely) {
  VariableStore store;
  store.Set("KORV_thProgress", "0");
  std::thread worker([&] {
    // The worker's last write is 19999 % 100 = 99, which the final check expects after the join.
    for (int i = 0; i < 20000; ++i) store.SetVariable("KORV_thProgress", std::to_string(i % 100), "Worker");
  });
  for (int i = 0; i < 20000; ++i) {
    // The main thread expands references and adds new names while the worker keeps writing.
    std::string v = store.ExpandVariables("$KORV_thProgress$%");
    ASSERT_FALSE(v.empty());
    store.Set("MAIN" + std::to_string(i % 50), "x");
  }
  worker.join();
  EXPECT_EQ(store.Get("KORV_thProgress"), "99");
}

}  // namespace
}  // namespace qv::script
