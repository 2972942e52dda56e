/*
 * These tests cover the engine message table. They check default texts and out-of-range slots,
 * choosing a language file's block by the user's language, the skipped lines of a block, and files
 * shorter than a block. They also check mapping language identifiers to engine names through a
 * simulated system locale, and building message box captions.
 */
#include "services/engine_messages.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"

#include "common/text.h"

namespace qv::services {
namespace {

// Each of the kSlots lines is tagged with its slot number, so a slot's text shows which block it
// came from; tag de gives de1 to de126.
std::string Block(const std::string& tag) {
  std::vector<std::string> lines;
  for (int i = 1; i <= EngineMessages::kSlots; ++i) lines.push_back(tag + std::to_string(i));
  return text::JoinLines(lines) + "\r\n";
}

TEST(EngineMessages, Defaults) {
  EngineMessages m;
  EXPECT_EQ(m.Text(msg::kResourceNotFound), "Setup resource not found");
  EXPECT_EQ(m.Text(msg::kRuntimeErrorInScript), "Runtime error in setup script:");
  // Some default slots hold empty text. Slots 0 and 127 lie outside 1 to 126 and also give empty
  // text.
  EXPECT_EQ(m.Text(54), "");
  EXPECT_EQ(m.Text(126), "<no version information>");
  EXPECT_EQ(m.Text(0), "");
  EXPECT_EQ(m.Text(127), "");
}

TEST(EngineMessages, LanguageFileBlocks) {
  struct Case {
    const char* what;
    std::string file;
    const char* user;
    const char* slot2;
  } cases[] = {
      {"first block only", Block("en"), "German", "en2"},
      {"the user's block", Block("en") + "German\r\n" + Block("de") + "French\r\n" + Block("fr"), "german", "de2"},
      {"no block for the user: the last one", Block("en") + "German\r\n" + Block("de") + "French\r\n" + Block("fr"),
       "Dutch", "fr2"},
  };
  for (const auto& c : cases) {
    // The user's name is matched regardless of case. With no match every block is read in turn, so
    // the last block's text remains.
    EngineMessages m;
    m.LoadLanguageText(c.file, c.user);
    EXPECT_EQ(m.Text(2), c.slot2) << c.what;
  }
}

TEST(EngineMessages, IgnoredLinesAndShortFiles) {
  EngineMessages m;
  m.LoadLanguageText(Block("x"), "English");
  EXPECT_EQ(m.Text(90), "x90");
  // Slot 91 keeps its default even though the block had x91 on that line.
  EXPECT_EQ(m.Text(91), "");    // 91 to 111 are read and ignored
  EXPECT_EQ(m.Text(112), "x112");
  EngineMessages shortFile;
  shortFile.LoadLanguageText("only one\r\n", "English");
  // A one-line file replaces only slot 1; the other slots keep their defaults.
  EXPECT_EQ(shortFile.Text(1), "only one");
  EXPECT_EQ(shortFile.Text(2), "Setup resource not found");
}

TEST(EngineMessages, LanguageNames) {
  platform::sim::testing::TempRoot root;
  // A simulated platform rooted in a temporary folder supplies the locale whose English language
  // names drive the lookup.
  platform::sim::SimPlatform machine(root.Path());
  struct Case {
    uint16_t id;
    const char* name;
  } cases[] = {
      {1033, "English"},           {2057, "English"},          {3081, "English"},
      {1031, "German"},            {3079, "German"},           {2052, "Chinese (PRC)"},
      {4100, "Chinese (PRC)"},     {3076, "Chinese (Taiwan)"}, {1046, "Portugese (Brazil)"},
      {2070, "Portugese (Portugal)"}, {1034, "Spanish"},       {2068, "Norwegian"},
      {1078, ""},                  // Afrikaans is not in the table
      {2074, ""},                  // Serbian shares its primary identifier with Croatian, not its name
      {0x7777, ""},                // nothing the system knows
  };
  // Identifiers in the table map directly. The others go through the system's English name, whole
  // or by its first word, which is how 2068 reaches Norwegian.
  for (const auto& c : cases) EXPECT_EQ(LanguageName(c.id, machine.Loc()), c.name) << c.id;
}

TEST(EngineMessages, WindowCaption) {
  // With the logo shown the title stands alone, even when it is empty.
  EXPECT_EQ(WindowCaption("Demo", false), "Demo - Quorvane Wizard");
  EXPECT_EQ(WindowCaption("", false), "Quorvane Wizard");
  EXPECT_EQ(WindowCaption("Demo", true), "Demo");
  EXPECT_EQ(WindowCaption("", true), "");
}

}  // namespace
}  // namespace qv::services
