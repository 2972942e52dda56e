/*
 * Tests the Set Variable and Localization Variable commands through a fixture that holds a command
 * table, a variable store and run state. The tests cover splitting the save marker from the name,
 * value expansion, the saved-variable list, and the ABORT, KORV_TIMEOUT and NATIVE_LOGGING side
 * effects. They also check the silent-mode rule: a command-line property keeps its value against
 * the script's assignments, and without silent mode the script overrides it.
 */
#include "script/variable_commands.h"

#include <gtest/gtest.h>

#include "support/command_fixture.h"

namespace qv::script {
namespace {

// In "$NAME$$KORV$KORV$TRUE" the marker is found after "$NAME$", which then strips to NAME. An
// empty or lower-case suffix leaves save false, because only exactly "TRUE" counts.
TEST(VariableCommands, SetVariableNameCarriesItsSaveOptionAfterTheMarker) {
  struct Case {
    const char* parameter;
    const char* name;
    bool save;
  } cases[] = {
      {"NAME", "NAME", false},
      {"$NAME$", "NAME", false},
      {"NAME$KORV$KORV$TRUE", "NAME", true},
      {"$NAME$$KORV$KORV$TRUE", "NAME", true},
      {"NAME$KORV$KORV$FALSE", "NAME", false},
      {"NAME$KORV$KORV$true", "NAME", false},  // exactly "TRUE"
      {"NAME$KORV$KORV$", "NAME", false},
  };
  for (const auto& c : cases) {
    SetVariableName parsed = ParseSetVariableName(c.parameter);
    EXPECT_EQ(parsed.name, c.name) << c.parameter;
    EXPECT_EQ(parsed.save, c.save) << c.parameter;
  }
}

// Each test gets its own fixture with both commands registered. Set runs one Set Variable line
// with the name and the value as its two parameters.
class VariableCommandsTest : public ::testing::Test {
 protected:
  VariableCommandsTest() { RegisterVariableCommands(f.table); }
  void Set(const std::string& name, const std::string& value) { f.Run("Set Variable", {name, value}); }
  testing::CommandFixture f;
};

TEST_F(VariableCommandsTest, SetVariableExpandsItsValueAndCreatesTheNameInUpperCase) {
  f.store.Set("TITLE", "Demo");
  Set("caption", "$TITLE$ Setup");
  f.store.Set("MixedCase", "old");
  // MixedCase already exists under another spelling, so it keeps that spelling and its list
  // position; only its value changes.
  Set("$mixedcase$", "new");
  std::vector<std::string> list;
  f.store.ListAll(list);
  EXPECT_EQ(list, (std::vector<std::string>{"TITLE", "Demo", "CAPTION", "Demo Setup", "MixedCase", "new"}));
}

TEST_F(VariableCommandsTest, SaveMarkerAddsTheNameToTheSavedVariablesOnce) {
  Set("INSTALLTYPE$KORV$KORV$TRUE", "Full");
  // The second save differs only in letter case, so the saved list keeps the first spelling once,
  // while the value follows the later assignment.
  Set("installtype$KORV$KORV$TRUE", "Minimal");
  Set("OTHER$KORV$KORV$FALSE", "x");
  EXPECT_EQ(f.store.Get("INSTALLTYPE"), "Minimal");
  EXPECT_EQ(f.store.Get("OTHER"), "x");
  EXPECT_FALSE(f.store.Exists("INSTALLTYPE$KORV$KORV$TRUE"));
  EXPECT_EQ(f.run.savedVariables, std::vector<std::string>{"INSTALLTYPE"});
}

TEST_F(VariableCommandsTest, AbortIsMirroredIntoTheCancelState) {
  f.store.Set("KORV_IsCancelled", "FALSE");
  Set("ABORT", "TRUE");
  EXPECT_EQ(f.store.Get("KORV_IsCancelled"), "TRUE");
  // The name matches without regard to case, and the mirror follows every assignment, not just
  // TRUE.
  Set("abort", "FALSE");
  EXPECT_EQ(f.store.Get("KORV_IsCancelled"), "FALSE");
}

TEST_F(VariableCommandsTest, TimeoutFollowsKorvTimeout) {
  struct Case {
    const char* value;
    int expect;
  } cases[] = {{"30", 30}, {"0", 0}, {"abc", 10}, {"", 10}, {"99999999999", 10}};
  for (const auto& c : cases) {
    // Resetting to -1 makes every case write the field. "99999999999" is too large for a 32-bit
    // int and falls back to 10, like text that does not parse, while "0" is kept as 0.
    f.run.timeoutSeconds = -1;
    Set("KORV_TIMEOUT", c.value);
    EXPECT_EQ(f.run.timeoutSeconds, c.expect) << c.value;
  }
}

TEST_F(VariableCommandsTest, SilentCommandLinePropertiesOutliveTheScriptsAssignments) {
  f.SetCommandLine("/s TARGETDIR=D:\\Cmd\\ KORV_TIMEOUT=45");
  Set("TARGETDIR", "C:\\Program Files\\Demo\\");
  EXPECT_EQ(f.store.Get("TARGETDIR"), "D:\\Cmd\\");
  // The engine's time-out follows the value the variable kept.
  Set("KORV_TIMEOUT", "5");
  // In silent mode the property's 45 survives, and timeoutSeconds is read back from the store, so
  // it is 45 rather than 5.
  EXPECT_EQ(f.store.Get("KORV_TIMEOUT"), "45");
  EXPECT_EQ(f.run.timeoutSeconds, 45);
  Set("UNRELATED", "set");
  EXPECT_EQ(f.store.Get("UNRELATED"), "set");
}

TEST_F(VariableCommandsTest, WithoutSilentModeTheScriptOverridesTheCommandLine) {
  f.SetCommandLine("TARGETDIR=D:\\Cmd\\");
  EXPECT_EQ(f.store.Get("TARGETDIR"), "D:\\Cmd\\");
  // Without "/s" the property is only a starting value, and the script's assignment replaces it.
  Set("TARGETDIR", "C:\\Program Files\\Demo\\");
  EXPECT_EQ(f.store.Get("TARGETDIR"), "C:\\Program Files\\Demo\\");
}

TEST_F(VariableCommandsTest, NativeLoggingKeepsOnlyAValueTheUninstallLogCanUse) {
  f.Machine().Files().CreateFolderTree("C:\\Logs");
  struct Case {
    const char* value;
    const char* stored;
  } cases[] = {
      {"C:\\Logs\\product", "C:\\Logs\\product"},  // a log base in a folder that exists
      {"FALSE", "FALSE"},                            // logging off
      {"false", "false"},
      {"", ""},                                      // the log in the engine cache folder
      {"C:\\Missing\\product", ""},
      {"Logs\\product", ""},                         // not a full path
      {"C:\\Logs\\", ""},                            // no name for the files
      {"C:\\Logs\\a*b", ""},
  };
  for (const auto& c : cases) {
    // Resetting to "before" makes each value differ from the stored one; only then does Set
    // Variable pass it through the native-log switch.
    f.store.Set("NATIVE_LOGGING", "before");
    Set("NATIVE_LOGGING", c.value);
    EXPECT_EQ(f.store.Get("NATIVE_LOGGING"), c.stored) << c.value;
  }
}

TEST_F(VariableCommandsTest, LocalizationVariableHasNoSpecialNamesAndNoMarker) {
  f.store.Set("KORV_IsCancelled", "FALSE");
  f.store.Set("PRODUCT", "Demo");
  f.Run("Localization Variable", {"$greeting$", "Welcome to $PRODUCT$"});
  EXPECT_EQ(f.store.Get("GREETING"), "Welcome to Demo");
  // Localization Variable sets ABORT without mirroring it into the cancel state.
  f.Run("Localization Variable", {"ABORT", "TRUE"});
  EXPECT_EQ(f.store.Get("KORV_IsCancelled"), "FALSE");
  // The marker is not parsed here, so nothing is saved and KEPT is never created.
  f.Run("Localization Variable", {"KEPT$KORV$KORV$TRUE", "x"});
  EXPECT_TRUE(f.run.savedVariables.empty());
  EXPECT_FALSE(f.store.Exists("KEPT"));
}

}  // namespace
}  // namespace qv::script
