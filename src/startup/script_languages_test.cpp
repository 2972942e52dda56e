#include "startup/script_languages.h"

#include <gtest/gtest.h>

#include "script/variable_commands.h"
#include "support/command_fixture.h"

namespace qv::startup {
namespace {

// A script of two Set Variable lines and a Localization Variable, with translation
// tables for German in the support folder.
class ScriptLanguagesTest : public ::testing::Test {
 protected:
  ScriptLanguagesTest() {
    script::RegisterVariableCommands(f.table);
    f.SetScript({{"Set Variable", {"GREETING", "Hello"}},
                 {"Set Variable", {"FAREWELL", "Goodbye, edited"}},
                 {"Localization Variable", {"BUTTON", "Next"}}});
    const std::string folder = f.startupValues.supportFolder;
    f.Machine().Files().CreateFolderTree(folder);
    Put(folder + "Demo.mtx", {f.script.CommandId(0), f.script.CommandId(1), "CODEGEAR$BUTTON$CODEGEAR"});
    Put(folder + "translations.Map", {"", "", ""});
    Put(folder + "translations.Original", {"Hello", "Goodbye", "Next"});
    Put(folder + "translations.German", {"Hallo", "Auf Wiedersehen", "Weiter"});
  }
  void Put(const std::string& path, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& l : lines) bytes += l + "\r\n";
    f.Machine().Files().WriteWholeFile(path, bytes);
  }
  std::string RunLine(size_t line, const std::string& variable) {
    f.RunLine(line);
    return f.store.Get(variable);
  }
  testing::CommandFixture f;
};

TEST_F(ScriptLanguagesTest, TextsFollowTheLanguageOnceItsTablesAreLoaded) {
  EXPECT_EQ(RunLine(0, "GREETING"), "Hello");
  f.subsystems.languages.LanguageChanged("German");
  EXPECT_EQ(RunLine(0, "GREETING"), "Hallo");
  EXPECT_EQ(RunLine(2, "BUTTON"), "Weiter");
  // A text edited after it was translated shows as edited.
  EXPECT_EQ(RunLine(1, "FAREWELL"), "Goodbye, edited");
  // A language without a table leaves the texts as written.
  f.subsystems.languages.LanguageChanged("French");
  EXPECT_EQ(RunLine(0, "GREETING"), "Hello");
}

TEST_F(ScriptLanguagesTest, OnlyLocalizationVariablesInVariablesOnlyMode) {
  auto sections = f.script.Sections();
  sections.compilerVariables = {"LOCMODE", "VARSONLY"};
  f.script = script::Script(std::move(sections));
  f.subsystems.languages.LanguageChanged("German");
  EXPECT_EQ(RunLine(0, "GREETING"), "Hello");
  EXPECT_EQ(RunLine(2, "BUTTON"), "Weiter");
}

}  // namespace
}  // namespace qv::startup
