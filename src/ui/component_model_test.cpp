#include "ui/component_model.h"

#include <gtest/gtest.h>

#include "support/command_fixture.h"
#include "ui/ui_commands.h"

namespace qv::ui {
namespace {

class ComponentModelTest : public ::testing::Test {
 protected:
  ComponentModelTest() { RegisterUiCommands(f.table); }
  ComponentModel& Model() { return f.subsystems.features; }
  std::string State(const std::string& name) {
    f.Run("Get Component State", {name, "STATE"});
    return f.store.Get("STATE");
  }
  std::string Space(const std::string& name) {
    f.Run("Get Component Space", {name, "SPACE"});
    return f.store.Get("SPACE");
  }
  std::string Read(const std::string& path) {
    std::string bytes;
    EXPECT_EQ(f.Machine().Files().ReadWholeFile(path, bytes), platform::kSuccess);
    return bytes;
  }
  testing::CommandFixture f;
};

TEST_F(ComponentModelTest, FormatSize) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0 bytes"},        {-5, "-5 bytes"},         {1048575, "1,048,575 bytes"}, {1048576, "1,024 KB"},
      {1234567, "1,205 KB"}, {1073741824, "1,024 MB"}, {5368709120, "5,120 MB"},     {-1048576, "-1,048,576 bytes"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(Model().FormatSize(bytes), text) << bytes;
}

TEST_F(ComponentModelTest, TheCommandsKeepTheUsersChoice) {
  f.Run("Define Component", {"Docs", "TRUE", "The manuals"});
  EXPECT_EQ(State("Docs"), "TRUE");
  EXPECT_EQ(Model().Description("docs"), "The manuals");
  // The user deselects it; a redefinition as selected keeps the choice.
  f.Run("Set Component State", {"Docs", "FALSE"});
  f.Run("Define Component", {"DOCS", "TRUE", "The manuals"});
  EXPECT_EQ(State("Docs"), "FALSE");
  // Deleted, it reports FALSE; defined again, its state is back.
  f.Run("Set Component State", {"Docs", "TRUE"});
  f.Run("Delete Component", {"Docs"});
  EXPECT_EQ(State("Docs"), "FALSE");
  f.Run("Define Component", {"Docs", "FALSE", ""});
  EXPECT_EQ(State("Docs"), "TRUE");
  // Unknown names change nothing and report FALSE and 0.
  f.Run("Set Component State", {"Nothing", "TRUE"});
  f.Run("Set Component Space", {"Nothing", "10"});
  EXPECT_FALSE(Model().Exists("Nothing"));
  EXPECT_EQ(State("Nothing"), "FALSE");
  EXPECT_EQ(Space("Nothing"), "0");
  // A size that is no 64-bit integer changes nothing.
  f.Run("Set Component Space", {"Docs", "1500"});
  f.Run("Set Component Space", {"Docs", "lots"});
  EXPECT_EQ(Space("Docs"), "1500");
}

TEST_F(ComponentModelTest, RequiredSpaceCountsSelectedComponentsAgainstTheInstalledBase) {
  f.Run("Define Component", {"App", "TRUE", ""});
  f.Run("Define Component", {"Docs", "TRUE", ""});
  f.Run("Set Component Space", {"App", "5000"});
  f.Run("Set Component Space", {"Docs", "1000"});
  f.Run("Set Component Visibility", {"App", "FALSE"});  // hidden still counts
  EXPECT_EQ(Space(""), "6000");
  // In maintenance, deselecting an installed feature of 1,000 bytes frees them.
  Model().SetInstalledBase(Model().SelectedSize());
  f.Run("Set Component State", {"Docs", "FALSE"});
  EXPECT_EQ(Space(""), "-1000");
  EXPECT_EQ(Model().FormatSize(Model().RequiredSpace()), "-1,000 bytes");
}

TEST_F(ComponentModelTest, FreeSpaceNeedsATargetFolder) {
  EXPECT_EQ(Model().FreeSpace(), -1);
  f.store.SetVariable("TARGETDIR", "", "test");
  EXPECT_EQ(Model().FormatSize(Model().FreeSpace()), "-1 bytes");
  f.store.SetVariable("TARGETDIR", "C:\\Program Files\\App", "test");
  uint64_t free = 0, total = 0;
  ASSERT_EQ(f.Machine().Files().DiskSpace("C:\\", free, total), platform::kSuccess);
  EXPECT_EQ(Model().FreeSpace(), int64_t(free));
}

TEST_F(ComponentModelTest, FeatureTreeAndList) {
  for (const char* name : {"Docs\\Samples", "App", "App\\Plugins", "Secret", "Secret\\Inner", "Gone"})
    f.Run("Define Component", {name, "TRUE", ""});
  f.Run("Define Component", {"Extras", "FALSE", ""});
  f.Run("Set Component Visibility", {"Secret", "FALSE"});
  f.Run("Delete Component", {"Gone"});
  // A sub-component without its parent hangs below a node of the parent's name.
  EXPECT_EQ(Model().FeatureTree(), (std::vector<std::string>{"Docs", "\tSamples", "App", "\tPlugins", "Extras"}));
  std::vector<std::string> checked;
  EXPECT_EQ(Model().FeatureList(checked), (std::vector<std::string>{"App", "Extras"}));
  EXPECT_EQ(checked, (std::vector<std::string>{"App"}));
}

TEST_F(ComponentModelTest, TheFeatureMenuActionsOnTheTree) {
  using Action = script::FeatureModel::FeatureAction;
  // Docs\Samples without Docs itself; App with a locked sub-tree Plugins\Extra.
  for (const char* name : {"Docs\\Samples", "App", "App\\Plugins", "App\\Plugins\\Extra", "App\\Help"})
    f.Run("Define Component", {name, "FALSE", ""});
  f.Run("Define Component", {"Docs", "FALSE", ""});
  f.Run("Set Component Choice", {"App\\Plugins", "FALSE"});
  auto nodes = Model().FeatureTreeNodes();
  auto at = [&](const std::string& text) {
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].text == text) return i;
    return nodes.size();
  };
  // Docs, defined after Docs\\Samples, stands for the node made for Samples' parent.
  EXPECT_EQ(nodes[at("Docs")].component, 6);
  // The menu does not open on a locked node nor below one.
  EXPECT_TRUE(Model().MayChangeFeature(nodes, at("App")));
  EXPECT_FALSE(Model().MayChangeFeature(nodes, at("Plugins")));
  EXPECT_FALSE(Model().MayChangeFeature(nodes, at("Extra")));

  // Selecting a sub-feature raises its parent; taking it away leaves the parent alone.
  Model().ApplyFeatureAction(nodes, at("Samples"), Action::InstallWithSubFeatures);
  EXPECT_EQ(State("Docs\\Samples"), "TRUE");
  EXPECT_EQ(State("Docs"), "TRUE");
  nodes = Model().FeatureTreeNodes();
  Model().ApplyFeatureAction(nodes, at("Samples"), Action::NotWithSubFeatures);
  EXPECT_EQ(State("Docs\\Samples"), "FALSE");
  EXPECT_EQ(State("Docs"), "TRUE");

  // The whole App goes on but for the locked sub-tree, which keeps its states.
  Model().ApplyFeatureAction(nodes, at("App"), Action::InstallWithSubFeatures);
  EXPECT_EQ(State("App"), "TRUE");
  EXPECT_EQ(State("App\\Help"), "TRUE");
  EXPECT_EQ(State("App\\Plugins"), "FALSE");
  EXPECT_EQ(State("App\\Plugins\\Extra"), "FALSE");
  // "Only" leaves the sub-features as they are.
  Model().ApplyFeatureAction(nodes, at("App"), Action::NotOnly);
  EXPECT_EQ(State("App"), "FALSE");
  EXPECT_EQ(State("App\\Help"), "TRUE");
  nodes = Model().FeatureTreeNodes();
  EXPECT_FALSE(nodes[at("App")].selected);
  EXPECT_TRUE(nodes[at("Help")].selected);
}

TEST_F(ComponentModelTest, ASubFeatureWithoutItsParentHangsBelowANodeWithoutAComponent) {
  f.Run("Define Component", {"Docs\\Samples", "TRUE", ""});
  const auto nodes = Model().FeatureTreeNodes();
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0], (script::FeatureModel::TreeNode{"Docs", 0, 0, false}));
  EXPECT_FALSE(Model().MayChangeFeature(nodes, 0)) << "the menu does not open on a node without a component";
  EXPECT_TRUE(Model().MayChangeFeature(nodes, 1));
}

TEST_F(ComponentModelTest, CheckMarksMoveTheComponentAndItsSubComponentsUnlessLocked) {
  for (const char* name : {"App", "App\\Plugins", "Docs"}) f.Run("Define Component", {name, "TRUE", ""});
  f.Run("Set Component Choice", {"Docs", "FALSE"});
  // The user unchecks both items: App and its plug-ins go, the locked Docs springs back.
  EXPECT_EQ(Model().ApplyCheckMarks({"App", "Docs"}, {}), (std::vector<std::string>{"Docs"}));
  EXPECT_EQ(State("App"), "FALSE");
  EXPECT_EQ(State("App\\Plugins"), "FALSE");
  EXPECT_EQ(State("Docs"), "TRUE");
  // Unlocked again, it follows its mark.
  f.Run("Set Component Choice", {"Docs", "TRUE"});
  EXPECT_EQ(Model().ApplyCheckMarks({"App", "Docs"}, {"App"}), (std::vector<std::string>{"App"}));
  EXPECT_EQ(State("Docs"), "FALSE");
}

TEST_F(ComponentModelTest, TheSelectionsFileRoundTrip) {
  f.Run("Define Component", {"App", "TRUE", ""});
  f.Run("Define Component", {"Docs", "FALSE", ""});
  f.Run("Set Component Space", {"Docs", "1000"});
  f.Run("Set Component Choice", {"App", "FALSE"});
  f.store.SetVariable("TARGETDIR", "C:\\App", "test");
  f.store.SetVariable("NOTE", "one\r\ntwo", "test");
  f.run.savedVariables = {"NOTE"};
  f.Run("Save Feature Selections", {"C:\\selections.txt"});
  EXPECT_EQ(Read("C:\\selections.txt"),
            "App\r\nDocs\r\n$\r\nTRUE\r\nFALSE\r\n$\r\n$\r\n$\r\nApp\r\n$\r\nApp\r\n0\r\nDocs\r\n1000\r\n$\r\n"
            "C:\\App\r\n\r\n\r\n\r\nNOTE\r\none$NEWLINE$two\r\nKORV64WOW\r\nWin32\r\nOVERRIDECACHE\r\n\r\n"
            "NATIVE_ENGINE\r\n\r\n");

  // Loaded back in merge mode: the states and lists come back, the variables as written.
  f.Run("Set Component State", {"Docs", "TRUE"});
  f.Run("Set Component Choice", {"App", "TRUE"});
  f.store.SetVariable("TARGETDIR", "elsewhere", "test");
  f.run.savedVariables.clear();
  f.Run("Load Feature Selections", {"C:\\selections.txt"});
  EXPECT_EQ(State("Docs"), "FALSE");
  EXPECT_EQ(Model().ApplyCheckMarks({"App"}, {}), (std::vector<std::string>{"App"}));  // locked again
  EXPECT_EQ(f.store.Get("TARGETDIR"), "C:\\App");
  EXPECT_EQ(f.store.Get("NOTE"), "one$NEWLINE$two");
  EXPECT_EQ(f.run.savedVariables, (std::vector<std::string>{"NOTE"}));
  // A missing file changes nothing.
  f.Run("Load Feature Selections", {"C:\\missing.txt"});
  EXPECT_EQ(State("Docs"), "FALSE");
}

// An installation's saved data: loaded in maintenance after the script's own lists, and
// refreshed at the end of a run that did not install with the variables' current values.
TEST_F(ComponentModelTest, SavedDataIsAppendedAndRefreshed) {
  f.Run("Define Component", {"App", "TRUE", ""});
  f.Run("Define Component", {"Docs", "TRUE", ""});
  f.Run("Set Component Space", {"Docs", "1000"});
  f.store.SetVariable("NOTE", "first", "test");
  f.run.savedVariables = {"NOTE"};
  f.Machine().Files().CreateFolderTree("C:\\Cache");
  ASSERT_TRUE(Model().SaveSelections(f.run, "C:\\Cache\\saved.dat", "C:\\CACHE~1\\"));

  // A later run: a fresh model, the saved data appended.
  Model().Clear();
  f.run.savedVariables.clear();
  f.run.targetPlatform = "x64";
  std::string previous;
  Model().LoadSelections(f.run, "C:\\Cache\\saved.dat", ComponentModel::LoadMode::SavedData, &previous);
  EXPECT_EQ(previous, "C:\\CACHE~1\\");
  EXPECT_EQ(Model().Names(), (std::vector<std::string>{"App", "Docs"}));
  EXPECT_EQ(Model().ComponentSize("Docs"), 1000);
  EXPECT_EQ(Model().SelectedSize(), 1000);
  EXPECT_EQ(f.run.targetPlatform, "Win32");
  EXPECT_EQ(f.store.Get("NOTE"), "first");

  // Refreshed: the components stay as saved, the variables and platform are today's.
  f.store.SetVariable("NOTE", "second", "test");
  f.run.targetPlatform = "x64";
  Model().RefreshSavedData(f.run, "C:\\Cache\\saved.dat");
  const std::string refreshed = Read("C:\\Cache\\saved.dat");
  EXPECT_NE(refreshed.find("App\r\nDocs\r\n$\r\nTRUE\r\nTRUE\r\n$"), std::string::npos) << refreshed;
  EXPECT_NE(refreshed.find("C:\\CACHE~1\\\r\nNOTE\r\nsecond\r\nKORV64WOW\r\nx64\r\n"), std::string::npos) << refreshed;
  EXPECT_FALSE(f.Machine().Files().FileExists("C:\\Cache\\saved.dat.dat"));
}

TEST_F(ComponentModelTest, AFileThatCannotBeWrittenIsAnErrorOfTheLine) {
  EXPECT_NE(f.RunError("Save Feature Selections", {"Q:\\nowhere\\selections.txt"}), "");
}

}  // namespace
}  // namespace qv::ui
