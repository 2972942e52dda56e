/*
 * Tests the simulated shell on a simulated Windows 7 SP1 machine, unless a test picks another
 * profile. It covers shortcut round trips and format errors, the app id's dependence on the
 * version, and the scripted folder browser. It also covers the pin verbs per version, their effect
 * on the pinned-items folders, and the recorded verb calls and change notices. The fixture puts a
 * program and a text file into one folder that most tests use.
 */
#include "platform/sim/sim_shell.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"

namespace qv::platform::sim {
namespace {

class SimShellTest : public ::testing::Test {
 protected:
  // Windows 7 SP1 offers both pin verbs and keeps the app id.
  explicit SimShellTest(OsProfile profile = profiles::Windows7Sp1())
      : machine_(root_.Path(), profile), shell_(machine_.SimShellOps()), files_(machine_.Files()) {
    // The setup results are not checked; later expectations rely on these files.
    files_.CreateFolderTree("C:\\Program Files\\Viewer");
    files_.WriteWholeFile("C:\\Program Files\\Viewer\\viewer.exe", "MZ");
    files_.WriteWholeFile("C:\\Program Files\\Viewer\\readme.txt", "hello");
  }

  platform::sim::testing::TempRoot root_;
  SimPlatform machine_;
  SimShell& shell_;
  FileSystem& files_;
};

TEST_F(SimShellTest, AShortcutKeepsEveryFieldAndIsReadBack) {
  ShellLink link;
  link.target = "C:\\Program Files\\Viewer\\viewer.exe";
  // Percent signs, including an environment reference, must survive escaping unchanged.
  link.arguments = "/view \"100% of it\" %TEMP%";
  link.workingFolder = "C:\\Program Files\\Viewer\\";
  // A CR LF inside a value must be escaped, or it would end the line.
  link.description = "Views photos\r\nsecond line";
  link.iconFile = "C:\\Program Files\\Viewer\\viewer.exe";
  // A negative index checks the signed parse.
  link.iconIndex = -3;
  link.showCommand = show_command::kMinimizedNoActive;
  link.appUserModelId = "Brelmont.Viewer";
  const std::string path = "C:\\Users\\Public\\Desktop\\Viewer.lnk";
  files_.CreateFolderTree("C:\\Users\\Public\\Desktop");
  ASSERT_EQ(shell_.SaveShortcut(path, link), kSuccess);

  ShellLink back;
  ASSERT_EQ(shell_.LoadShortcut(path, back), kSuccess);
  EXPECT_EQ(back, link);
  std::string bytes;
  files_.ReadWholeFile(path, bytes);
  // rfind at position 0 checks that the file starts with the marker line.
  EXPECT_EQ(bytes.rfind("[Quorvane simulated shortcut]\r\n", 0), 0u);

  ASSERT_EQ(shell_.SetShortcutAppId(path, "Brelmont.Other"), kSuccess);
  link.appUserModelId = "Brelmont.Other";
  ASSERT_EQ(shell_.LoadShortcut(path, back), kSuccess);
  EXPECT_EQ(back, link);
  // Clearing the id writes no AppUserModelId line, and the other fields survive the rewrite.
  ASSERT_EQ(shell_.SetShortcutAppId(path, ""), kSuccess);
  ASSERT_EQ(shell_.LoadShortcut(path, back), kSuccess);
  EXPECT_EQ(back.appUserModelId, "");
  EXPECT_EQ(back.description, link.description);
}

TEST_F(SimShellTest, LoadingWhatIsNoShortcutFails) {
  struct Case {
    const char* path;
    ErrorCode error;
  } cases[] = {
      {"C:\\Program Files\\Viewer\\missing.lnk", kErrorFileNotFound},
      {"C:\\Program Files\\Viewer\\readme.txt", kErrorBadFormat},
      {"C:\\Program Files\\Viewer", kErrorAccessDenied},
  };
  for (const auto& c : cases) {
    ShellLink link;
    EXPECT_EQ(shell_.LoadShortcut(c.path, link), c.error) << c.path;
    // SetShortcutAppId loads the shortcut first, so it fails with the same code.
    EXPECT_EQ(shell_.SetShortcutAppId(c.path, "x"), c.error) << c.path;
  }
  // The shortcut's folder must exist, as for any file.
  EXPECT_EQ(shell_.SaveShortcut("C:\\Nowhere\\x.lnk", {}), kErrorPathNotFound);
  // The rule covers the paths below C:\Locked, so writing the shortcut there is denied.
  machine_.Faults().Add(FaultRule::AccessDenied("C:\\Locked\\*"));
  files_.CreateFolder("C:\\Locked");
  EXPECT_EQ(shell_.SaveShortcut("C:\\Locked\\x.lnk", {}), kErrorAccessDenied);
}

TEST(SimShellSystems, BeforeWindows7AShortcutHasNoApplicationId) {
  platform::sim::testing::TempRoot root;
  // Vista is below 6.1, so the id is dropped on save and cannot be set.
  SimPlatform vista(root.Path(), profiles::WindowsVistaSp2());
  ShellLink link;
  link.target = "C:\\x.exe";
  link.appUserModelId = "Brelmont.Viewer";
  ASSERT_EQ(vista.ShellOps().SaveShortcut("C:\\x.lnk", link), kSuccess);
  ShellLink back;
  ASSERT_EQ(vista.ShellOps().LoadShortcut("C:\\x.lnk", back), kSuccess);
  EXPECT_EQ(back.target, "C:\\x.exe");
  EXPECT_EQ(back.appUserModelId, "");
  EXPECT_EQ(vista.ShellOps().SetShortcutAppId("C:\\x.lnk", "y"), kErrorNotSupported);
}

TEST_F(SimShellTest, TheFolderBrowserAnswersFromTheUsersScript) {
  SimUserInterface& ui = machine_.SimUi();
  // A second drive lets the browser pick a folder outside C: and a bare drive root.
  machine_.SimFiles().AddDrive('D');
  files_.CreateFolderTree("D:\\Apps");
  // The cases cover a trailing backslash that is removed, a bare lower-case drive that gets its
  // root backslash, a cancel, a missing folder logged as Failed, and Enter with a start folder
  // that exists and one that does not.
  struct Case {
    std::optional<UiAnswer> answer;
    std::string start;
    std::optional<std::string> chosen;
    UiRecord::Source source;
  } cases[] = {
      {UiAnswer{UiKind::Prompt, mb::kIdOk, "D:\\Apps\\", "destination"}, "C:\\", "D:\\Apps", UiRecord::Source::Scripted},
      {UiAnswer{UiKind::Prompt, mb::kIdOk, "d:", ""}, "", "d:\\", UiRecord::Source::Scripted},
      {UiAnswer{UiKind::Prompt, mb::kIdCancel, "", ""}, "C:\\", std::nullopt, UiRecord::Source::Scripted},
      {UiAnswer{UiKind::Prompt, mb::kIdOk, "D:\\Missing", ""}, "C:\\", std::nullopt, UiRecord::Source::Failed},
      // Enter: the folder selected at the start, or nothing.
      {std::nullopt, "C:\\Program Files", "C:\\Program Files", UiRecord::Source::Default},
      {std::nullopt, "C:\\Program Files\\Product", std::nullopt, UiRecord::Source::Default},
  };
  for (const auto& c : cases) {
    // Only cases with an answer queue one, so the Enter cases find the queue empty.
    if (c.answer) ui.Answer(*c.answer);
    EXPECT_EQ(shell_.BrowseForFolder(42, "Choose the destination folder", c.start), c.chosen);
    // Every call logs one prompt record, read from the end of the log.
    UiRecord r = ui.Log().back();
    EXPECT_EQ(r.kind, UiKind::Prompt);
    EXPECT_EQ(r.owner, 42u);
    EXPECT_EQ(r.text, "Choose the destination folder");
    EXPECT_EQ(r.source, c.source);
    EXPECT_EQ(r.answer, c.chosen ? mb::kIdOk : mb::kIdCancel);
  }
  // Each queued answer was taken by exactly one call.
  EXPECT_EQ(ui.PendingAnswers(), 0u);
}

std::vector<std::string> VerbNames(SimShell& shell, const std::string& path) {
  std::vector<ShellVerb> verbs;
  EXPECT_EQ(shell.ListVerbs(path, verbs), kSuccess);
  std::vector<std::string> names;
  for (const auto& v : verbs) names.push_back(v.name);
  return names;
}

TEST_F(SimShellTest, PinVerbsPinAndUnpinAndAreRecorded) {
  const std::string exe = "C:\\Program Files\\Viewer\\viewer.exe";
  const std::string lnk = "C:\\Program Files\\Viewer\\Photo Viewer.lnk";
  const std::string toText = "C:\\Program Files\\Viewer\\Readme.lnk";
  ShellLink link;
  link.target = exe;
  shell_.SaveShortcut(lnk, link);
  link.target = "C:\\Program Files\\Viewer\\readme.txt";
  // A shortcut to a text file, which must offer no pin verb.
  shell_.SaveShortcut(toText, link);

  // The Start menu verb comes before the taskbar verb.
  EXPECT_EQ(VerbNames(shell_, exe), (std::vector<std::string>{"&Open", "P&in to Start Menu", "Pin to Tas&kbar"}));
  EXPECT_EQ(VerbNames(shell_, toText), std::vector<std::string>{"&Open"});  // only programs can be pinned
  EXPECT_EQ(VerbNames(shell_, "C:\\Program Files\\Viewer\\readme.txt"), std::vector<std::string>{"&Open"});

  // The first call uses the menu text, the second the canonical name in upper case.
  ASSERT_EQ(shell_.InvokeVerb(lnk, "Pin to Tas&kbar"), kSuccess);
  ASSERT_EQ(shell_.InvokeVerb(lnk, "STARTPIN"), kSuccess);
  const std::string pinned = shell_.PinnedTaskbarFolder() + "Photo Viewer.lnk";
  ShellLink item;
  ASSERT_EQ(shell_.LoadShortcut(pinned, item), kSuccess);
  // Pinning a shortcut copies it, so the pinned item keeps the program as its target.
  EXPECT_EQ(item.target, exe);
  EXPECT_TRUE(files_.FileExists(shell_.PinnedStartMenuFolder() + "Photo Viewer.lnk"));
  // With both items present, the menu offers the unpin verbs.
  EXPECT_EQ(VerbNames(shell_, lnk),
            (std::vector<std::string>{"&Open", "Unp&in from Start Menu", "Unpin from Tas&kbar"}));

  // Text without "&" is neither the menu name nor a canonical name.
  EXPECT_EQ(shell_.InvokeVerb(lnk, "Pin to Taskbar"), kErrorNotFound);  // the name as the menu shows it
  ASSERT_EQ(shell_.InvokeVerb(lnk, "taskbarunpin"), kSuccess);
  EXPECT_FALSE(files_.FileExists(pinned));
  ASSERT_EQ(shell_.InvokeVerb(exe, "&Open"), kSuccess);
  // Fails in ListVerbs before anything is recorded.
  EXPECT_EQ(shell_.InvokeVerb("C:\\missing.exe", "&Open"), kErrorFileNotFound);

  auto calls = shell_.VerbCalls();
  // The two failed invocations are not recorded, which leaves the taskbar pin, the Start menu pin,
  // the taskbar unpin and the open.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1].verb, "P&in to Start Menu");
  EXPECT_EQ(calls[2].verb, "Unpin from Tas&kbar");
  EXPECT_EQ(calls[3].path, exe);
}

TEST(SimShellSystems, PinVerbsFollowTheWindowsVersion) {
  struct Case {
    OsProfile profile;
    std::vector<std::string> verbs;
  } cases[] = {
      {profiles::Windows98(), {"&Open"}},
      {profiles::WindowsXpSp3(), {"&Open", "P&in to Start Menu"}},
      {profiles::Windows7Sp1(), {"&Open", "P&in to Start Menu", "Pin to Tas&kbar"}},
  };
  // Windows 98 is not of the NT family and gets only Open, while XP gets the Start menu verb but
  // not the taskbar one.
  for (const auto& c : cases) {
    platform::sim::testing::TempRoot root;
    SimPlatform machine(root.Path(), c.profile);
    machine.Files().WriteWholeFile("C:\\app.exe", "MZ");
    EXPECT_EQ(VerbNames(machine.SimShellOps(), "C:\\app.exe"), c.verbs) << c.profile.name;
  }
}

TEST_F(SimShellTest, ChangeNoticesAreRecorded) {
  // The path given with an association change is dropped.
  shell_.NotifyChange(ShellChange::Associations, "ignored");
  shell_.NotifyChange(ShellChange::FolderCreated, "C:\\Program Files\\Viewer");
  auto notices = shell_.Notices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].change, ShellChange::Associations);
  EXPECT_EQ(notices[0].path, "");
  EXPECT_EQ(notices[1].change, ShellChange::FolderCreated);
  EXPECT_EQ(notices[1].path, "C:\\Program Files\\Viewer");
}

}  // namespace
}  // namespace qv::platform::sim
