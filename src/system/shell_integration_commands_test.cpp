/*
 * Runs the four shell integration commands on a simulated machine and checks what they leave
 * behind. Each test starts from the fixture below, which registers the integration commands, makes
 * a support folder that SUPPORTDIR points to, and puts a small game executable in place. Games
 * Explorer cases look at the simulated explorer's call log and game list. Media Center cases read
 * keys back from the simulated registry or compare whole-machine snapshots. The scenarios are the
 * ALLUSERS scope choice, a missing explorer, a missing resource or function, the registry view
 * chosen by target platform, omitted optional values, and deletes or creates that must change
 * nothing.
 */
#include "system/shell_integration_commands.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/command_fixture.h"
#include "platform/sim/machine_snapshot.h"
#include "system/integration_commands.h"

namespace qv::system {
namespace {

using platform::RegRoot;
using platform::RegView;
using platform::sim::SimGamesExplorer;
namespace gameux_status = platform::sim::gameux_status;

class ShellIntegrationTest : public ::testing::Test {
 protected:
  // Commands must be registered in the fixture's table before any Run. SUPPORTDIR gets a trailing
  // backslash so that the command's library path comes out as kLibrary.
  explicit ShellIntegrationTest(platform::sim::OsProfile profile = platform::sim::profiles::Windows7Sp1())
      : f(profile) {
    RegisterIntegrationCommands(f.table);
    f.Machine().Files().CreateFolderTree(kSupport);
    f.store.Set("SUPPORTDIR", std::string(kSupport) + "\\");
    f.Machine().Files().CreateFolderTree("C:\\Games\\Quest");
    // The executable has real content, so the definition paths passed to the commands name an
    // existing file.
    f.Machine().Files().WriteWholeFile("C:\\Games\\Quest\\quest.exe", "MZ");
  }

  platform::sim::SimGamesExplorer& Games() { return f.Machine().SimGames(); }
  std::string Value(const std::string& key, const std::string& name, RegView view) {
    platform::RegValue value;
    if (f.Machine().Reg().ReadValue(RegRoot::LocalMachine, key, name, value, view) != platform::kSuccess)
      return "<none>";
    return value.type == platform::regtype::kDword ? std::to_string(value.AsDword()) : value.AsString();
  }

  static constexpr const char* kSupport = "C:\\Temp\\zel1";
  static constexpr const char* kLibrary = "C:\\Temp\\zel1\\gameux.dll";
  testing::CommandFixture f;
};

TEST_F(ShellIntegrationTest, GamesExplorerCallsGoThroughTheLibraryWrittenFromTheResource) {
  struct Case {
    const char* allUsers;
    int32_t scope;
  } cases[] = {{"TRUE", 2}, {"true", 2}, {"-1", 3}, {"FALSE", 3}, {"", 3}};
  for (const auto& c : cases) {
    f.store.Set("ALLUSERS", c.allUsers);
    f.store.Set("GAME", "Quest");
    f.Run("Create Games Explorer", {"C:\\Games\\$GAME$\\\\quest.exe", "C:\\Games\\$GAME$"});
    EXPECT_EQ(Games().Calls().back().scope, c.scope) << c.allUsers;
  }
  std::string library;
  ASSERT_EQ(f.Machine().Files().ReadWholeFile(kLibrary, library), platform::kSuccess);
  EXPECT_EQ(library, SimGamesExplorer::LibraryImage());
  // Five creates of the same definition leave one game entry.
  ASSERT_EQ(Games().Games().size(), 1u);
  EXPECT_EQ(Games().Games()[0].definition, "C:\\Games\\Quest\\quest.exe");
  EXPECT_EQ(Games().Games()[0].installFolder, "C:\\Games\\Quest");

  f.Run("Delete Games Explorer", {"C:\\Games\\Quest\\quest.exe"});
  EXPECT_TRUE(Games().Games().empty());
  EXPECT_EQ(Games().Calls().back().function, "GameExplorerUninstallA");
  EXPECT_EQ(Games().Calls().back().status, gameux_status::kOk);
  // A failed call is the library's business only.
  f.Run("Delete Games Explorer", {"C:\\Games\\Quest\\quest.exe"});
  EXPECT_EQ(Games().Calls().back().status, gameux_status::kNotFound);
}

TEST_F(ShellIntegrationTest, WithoutAGamesExplorerTheScriptGoesOn) {
  // The explorer answers kClassNotRegistered, but the command still makes exactly one call.
  Games().SetAbsent(true);
  f.Run("Create Games Explorer", {"C:\\Games\\Quest\\quest.exe", "C:\\Games\\Quest"});
  ASSERT_EQ(Games().Calls().size(), 1u);
  EXPECT_EQ(Games().Calls()[0].status, gameux_status::kClassNotRegistered);
  EXPECT_TRUE(Games().Games().empty());
}

TEST_F(ShellIntegrationTest, AMissingLibraryOrFunctionCallsNothing) {
  // An engine without the resource writes nothing; the next command tries again.
  f.Machine().SimSys().SetDataResource("GAMEUX", std::nullopt);
  f.Run("Create Games Explorer", {"C:\\Games\\Quest\\quest.exe", "C:\\Games\\Quest"});
  EXPECT_FALSE(f.Machine().Files().FileExists(kLibrary));
  // A library without the uninstall function.
  f.Machine().SimSys().SetDataResource("GAMEUX", SimGamesExplorer::LibraryImage({"GameExplorerInstallA"}));
  f.Run("Delete Games Explorer", {"C:\\Games\\Quest\\quest.exe"});
  EXPECT_TRUE(f.Machine().Files().FileExists(kLibrary));
  // The missing uninstall function means nothing is called at all.
  EXPECT_TRUE(Games().Calls().empty());
  f.Run("Create Games Explorer", {"C:\\Games\\Quest\\quest.exe", "C:\\Games\\Quest"});
  // Install is exported, so this create makes its one call through the library already written.
  EXPECT_EQ(Games().Calls().size(), 1u);
}

TEST_F(ShellIntegrationTest, MediaCenterEntriesGoIntoTheRegistryViewOfTheTarget) {
  struct Case {
    const char* target;
    RegView view;
    RegView other;
  } cases[] = {{"Win32", RegView::Force32, RegView::Force64}, {"x64", RegView::Force64, RegView::Force32}};
  for (const auto& c : cases) {
    f.run.targetPlatform = c.target;
    f.store.Set("APPID", "{5D6B7E3A-0000-4C2B-9A61-1B7F2C3D4E5F}");
    f.Run("Create Media Center",
          {"C:\\Games\\\\Quest\\quest.exe", "Play $APPID$", "C:\\Games\\\\Quest\\quest.png", "$APPID$", "Quest"});
    const std::string app = MediaCenterApplicationKey("{5D6B7E3A-0000-4C2B-9A61-1B7F2C3D4E5F}");
    const std::string menu = MediaCenterStartMenuKey("{5D6B7E3A-0000-4C2B-9A61-1B7F2C3D4E5F}");
    EXPECT_EQ(Value(app, "Title", c.view), "Quest") << c.target;
    EXPECT_EQ(Value(menu, "AppId", c.view), "{5D6B7E3A-0000-4C2B-9A61-1B7F2C3D4E5F}") << c.target;
    EXPECT_EQ(Value(menu, "Title", c.view), "Quest") << c.target;
    EXPECT_EQ(Value(menu, "Run", c.view), "C:\\Games\\Quest\\quest.exe") << c.target;
    EXPECT_EQ(Value(menu, "Context", c.view), "Play {5D6B7E3A-0000-4C2B-9A61-1B7F2C3D4E5F}") << c.target;
    EXPECT_EQ(Value(menu, "ImageUrl", c.view), "C:\\Games\\Quest\\quest.png") << c.target;
    // TimeStamp is a DWORD, so Value turns it into decimal text.
    EXPECT_EQ(Value(menu, "TimeStamp", c.view), "141509460") << c.target;
    EXPECT_FALSE(f.Machine().Reg().KeyExists(RegRoot::LocalMachine, menu, c.other)) << c.target;

    f.Run("Delete Media Center", {"$APPID$"});
    EXPECT_FALSE(f.Machine().Reg().KeyExists(RegRoot::LocalMachine, menu, c.view)) << c.target;
    EXPECT_FALSE(f.Machine().Reg().KeyExists(RegRoot::LocalMachine, app, c.view)) << c.target;
  }
}

TEST_F(ShellIntegrationTest, AnEmptyContextOrImageIsNotWritten) {
  f.Run("Create Media Center", {"C:\\Games\\Quest\\quest.exe", "", "", "Quest.App", "Quest"});
  const std::string menu = MediaCenterStartMenuKey("Quest.App");
  std::vector<std::string> names;
  // The entry is read in the 32-bit view. The names are sorted because the test does not rely on
  // the order ListValues returns.
  ASSERT_EQ(f.Machine().Reg().ListValues(RegRoot::LocalMachine, menu, names, RegView::Force32), platform::kSuccess);
  std::sort(names.begin(), names.end());
  // Empty Context and ImageUrl arguments leave those values out entirely.
  EXPECT_EQ(names, (std::vector<std::string>{"AppId", "Run", "TimeStamp", "Title"}));
}

TEST_F(ShellIntegrationTest, DeletingWhatWasNeverRegisteredChangesNothing) {
  f.Run("Create Media Center", {"C:\\Games\\Quest\\quest.exe", "", "", "Quest.App", "Quest"});
  // A key with a subkey of its own is not the entry the command made: it stays.
  f.Machine().Reg().CreateKey(RegRoot::LocalMachine, MediaCenterStartMenuKey("Other.App") + "\\Extra",
                              RegView::Force32);
  // A snapshot of the whole machine, compared after the deletes, shows any change to files or
  // registry at all.
  auto before = platform::sim::TakeSnapshot(f.Machine());
  // An unknown id, an empty id, and an id whose key has a subkey are each deleted in turn.
  for (const char* id : {"Never.Registered", "", "Other.App"}) f.Run("Delete Media Center", {id});
  EXPECT_EQ(platform::sim::JoinLines(platform::sim::Differences(before, platform::sim::TakeSnapshot(f.Machine()))), "");
}

TEST_F(ShellIntegrationTest, WithoutAnApplicationIdNothingIsWritten) {
  auto before = platform::sim::TakeSnapshot(f.Machine());
  // An empty application id, the fourth argument, makes the command write nothing.
  f.Run("Create Media Center", {"C:\\Games\\Quest\\quest.exe", "", "", "", "Quest"});
  EXPECT_EQ(platform::sim::JoinLines(platform::sim::Differences(before, platform::sim::TakeSnapshot(f.Machine()))), "");
}

}  // namespace
}  // namespace qv::system
