/*
 * Tests of the engine limits. Each case compiles a small script behind the shared header, runs
 * EngineLimitWarnings and checks each formatted warning's "file:line: warning: " prefix and a
 * piece of its message. Other tests check the builder's native-only list against the handlers
 * through a command fixture, use a table whose "Create Folder" row has lost its native action, and
 * check the notes LimitNote writes for the reference page.
 */
#include "tools/qvbuild/engine_limits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/change_kinds.h"
#include "startup/all_commands.h"
#include "support/command_fixture.h"
#include "tools/qvbuild/validation_failure_cases.h"

namespace qv::authoring {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The validation cases' header with "File Bag" listed as a plug-in: the body starts on
// line 6.
std::string Header() {
  std::string header = testdata::kValidationHeader;
  // The plug-in line goes before "End Setup" so it lands among the setup's plug-in commands, which
  // is where the warning code looks for plug-in names.
  return header.insert(header.find("End Setup"), "  PluginCommand \"File Bag\"\n");
}

// A command of the language this engine has no handler for, other than the plug-in
// commands (which a script may list as plug-ins).
std::string CommandWithoutHandler() {
  for (const script::CommandSpec& spec : startup::AllCommands().All())
    if (script::NotCarriedOutYet(spec) && spec.name != "File Bag" && spec.name != "Windows Installer" &&
        spec.name != "(Un)Install MSI Setup")
      return std::string(spec.name);
  // Reached only if no other command lacks a handler; the tests then still get a name that has no
  // handler.
  return "Windows Installer";
}

std::vector<std::string> Warnings(const std::string& body, MemorySourceReader reader = {},
                                  const script::CommandTable& table = startup::AllCommands()) {
  CompileOptions options;
  options.revisionCode = "{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE}";
  const Compilation c = CompileText(Header() + body, "setup.qvs", reader, options);
  // EXPECT rather than ASSERT because gtest's ASSERT macros need a void function. A failed compile
  // is reported here, and the case then usually fails again on the warning count.
  EXPECT_TRUE(c.Ok());
  std::vector<std::string> out;
  // FormatDiagnostic gives the "setup.qvs:7: warning: ..." form that the cases match by prefix.
  for (const Diagnostic& d : EngineLimitWarnings(c, table)) out.push_back(FormatDiagnostic(d));
  return out;
}

TEST(EngineLimits, EachLineARunCannotGetPastIsWarnedOfAtItsSourceLine) {
  const std::string missing = CommandWithoutHandler();
  const std::string apply = "Apply Changes \"\" RESULT TRUE FALSE\n";
  const std::string lacksNative = "with the Windows Installer engine yet, and the script never sets NATIVE_ENGINE to TRUE";
  const struct {
    const char* what;
    std::string body;
    // Per warning: where, and what the message says.
    std::vector<std::pair<std::string, std::string>> warnings;
  } cases[] = {
      {"nothing the engine lacks",
       "Set Variable NATIVE_ENGINE TRUE\n" + apply + "Apply Patch RESULT\noff: " + missing + "\nrem: " + missing + "\n",
       {}},
      {"a command without a handler",
       "Comment \"first\"\n" + missing + "\n",
       {{"setup.qvs:7: warning: ", "cannot carry out \"" + missing + "\" yet: a run that reaches this line ends"}}},
      {"the Installer engine's commands without the native engine",
       apply + "Apply Patch RESULT\n",
       {{"setup.qvs:6: warning: ", "\"Apply Changes\" " + lacksNative},
        {"setup.qvs:7: warning: ", "\"Apply Patch\" " + lacksNative}}},
      {"the native engine only switched off or set to FALSE",
       "Set Variable NATIVE_ENGINE FALSE\noff: Set Variable NATIVE_ENGINE TRUE\n" + apply,
       {{"setup.qvs:8: warning: ", "\"Apply Changes\" " + lacksNative}}},
      {"the native engine in any letter case, saved", "Set Variable native_engine true save\n" + apply, {}},
      {"the native engine from a reference", "Set Variable NATIVE_ENGINE $USE_NATIVE$\n" + apply, {}},
      {"the native engine from another command's result",
       "Read Registry NATIVE_ENGINE 2 \"Software\\Demo\" Native\n" + apply,
       {}},
      {"a plug-in line",
       "File Bag settings bag.dll\n",
       {{"setup.qvs:6: warning: ", "does not run plug-in libraries yet: a run that reaches this line ends"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> warnings = Warnings(c.body);
    // The counts must match before the loop indexes c.warnings; on a mismatch the actual warnings
    // are printed.
    ASSERT_EQ(warnings.size(), c.warnings.size()) << ::testing::PrintToString(warnings);
    for (size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_TRUE(warnings[i].starts_with(c.warnings[i].first)) << warnings[i];
      EXPECT_THAT(warnings[i], HasSubstr(c.warnings[i].second));
    }
  }
}

TEST(EngineLimits, ALineInAnIncludedFileIsWarnedOfThere) {
  MemorySourceReader reader;
  reader.files["steps.qvs"] = "// the end of the setup\nApply Changes \"\" RESULT TRUE FALSE\n";
  const std::vector<std::string> warnings = Warnings("Comment \"first\"\ninclude steps.qvs\n", reader);
  ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
  EXPECT_TRUE(warnings[0].starts_with("steps.qvs:2: warning: ")) << warnings[0];
}

// The builder's copy of the commands a handler refuses with the Windows Installer engine
// holds: the handler ends the run without the native engine, and not with it.
TEST(EngineLimits, TheNativeOnlyCommandsAreTheHandlersOwn) {
  size_t limits = 0;
  for (const script::CommandSpec& spec : startup::AllCommands().All()) {
    // Only the commands that ModeLimitOf limits to the native engine are run; each handler gets
    // one empty string per parameter.
    if (ModeLimitOf(spec) != EngineMode::WindowsInstaller) continue;
    SCOPED_TRACE(std::string(spec.name));
    ++limits;
    testing::CommandFixture f;
    f.table.Add(spec);
    const std::vector<std::string> parameters(spec.parameters.size());
    EXPECT_THAT(f.RunError(std::string(spec.name), parameters), HasSubstr("cannot carry out"));
    f.store.Set("NATIVE_ENGINE", "TRUE");
    // With NATIVE_ENGINE TRUE the run may still fail for other reasons, such as the empty
    // parameters, but not with the refusal.
    EXPECT_THAT(f.RunError(std::string(spec.name), parameters), Not(HasSubstr("cannot carry out")));
  }
  // Guards against an empty list turning the loop into a test that checks nothing.
  EXPECT_GT(limits, 0u);
}

// A kind of change the native engine has no action for yet (as a new row may come) is
// read from its row: warned of where the script selects the native engine.
TEST(EngineLimits, AChangeWithoutANativeActionIsWarnedOfWithTheNativeEngine) {
  engine::ChangeKind unfinished = engine::change::kCreateFolder;
  // Keeping the fields but clearing the action is exactly the case ModeLimitOf reports as a
  // native-engine limit.
  unfinished.action = nullptr;
  script::CommandTable table;
  for (script::CommandSpec spec : startup::AllCommands().All()) {
    if (spec.name == "Create Folder") spec.change = &unfinished;
    table.Add(std::move(spec));
  }
  // Without a native selection the native limit is not warned of.
  EXPECT_THAT(Warnings("Create Folder C:\\App\n", {}, table), IsEmpty());
  const std::vector<std::string> warnings =
      Warnings("Set Variable NATIVE_ENGINE TRUE\nCreate Folder C:\\App\n", {}, table);
  ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
  EXPECT_TRUE(warnings[0].starts_with("setup.qvs:7: warning: ")) << warnings[0];
  EXPECT_THAT(warnings[0], HasSubstr("\"Create Folder\" with the native engine yet, and the script sets NATIVE_ENGINE"));
  EXPECT_THAT(LimitNote(*table.Find("Create Folder")), HasSubstr("with the native engine yet: when NATIVE_ENGINE is TRUE"));
}

TEST(EngineLimits, TheReferencePageSaysWhatTheEngineCannotDo) {
  const script::CommandTable& table = startup::AllCommands();
  EXPECT_THAT(LimitNote(*table.Find(CommandWithoutHandler())), HasSubstr("cannot carry it out yet"));
  EXPECT_THAT(LimitNote(*table.Find("Apply Changes")),
              HasSubstr("with the Windows Installer engine yet: unless NATIVE_ENGINE is TRUE"));
  // Commands with no limit get no note.
  EXPECT_THAT(LimitNote(*table.Find("Set Variable")), IsEmpty());
  EXPECT_THAT(LimitNote(*table.Find("If")), IsEmpty()) << "the line loop carries out the blocks";
}

}  // namespace
}  // namespace qv::authoring
