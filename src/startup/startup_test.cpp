/*
 * Runs Startup::Run end to end on a simulated machine: each test places a script, support archive
 * and archive component with SimSetup, sets a command line, runs a fresh Startup and checks the
 * exit code, the trace read back from the log file, the message boxes the simulated UI recorded,
 * the "zel" + n support folders and registry values. Fault rules make chosen file operations fail
 * so the error paths run; a second Run in one test sees the files and folders the first left
 * behind.
 */
#include "startup/startup.h"

#include <gtest/gtest.h>

#include "common/code_page.h"
#include "common/text.h"
#include "support/run_trace.h"
#include "support/sim_setup.h"

namespace qv::startup {
namespace {

using platform::sim::FaultOp;
using platform::sim::FaultRule;
using testing::SimSetup;
namespace profiles = platform::sim::profiles;

// The simulated machine's temporary folder; SupportFolderExists adds "zel" + n to it, matching
// CreateSupportFolder's names.
constexpr const char* kTemp = "C:\\Users\\User\\AppData\\Local\\Temp\\";

// The message boxes the user saw (the log also holds the windows shown).
std::vector<platform::sim::UiRecord> MessageBoxesOf(platform::sim::SimPlatform& machine) {
  std::vector<platform::sim::UiRecord> boxes;
  for (const auto& r : machine.SimUi().Log())
    if (r.kind == platform::sim::UiKind::MessageBox) boxes.push_back(r);
  return boxes;
}

class StartupTest : public ::testing::Test {
 protected:
  // The default switch sends the trace to C:\trace.log, the file Trace() reads back.
  int Run(const std::string& arguments = "/l=C:\\trace.log") {
    setup.SetCommandLine(arguments);
    Startup startup(setup.Machine(), store);
    return startup.Run();
  }
  std::vector<std::string> Trace() { return testing::TraceLines(setup.Read("C:\\trace.log")); }
  std::vector<platform::sim::UiRecord> Messages() { return MessageBoxesOf(setup.Machine()); }
  bool SupportFolderExists(int n) {
    return setup.Machine().Files().FolderExists(std::string(kTemp) + "zel" + std::to_string(n));
  }

  SimSetup setup;
  script::VariableStore store;
};


TEST_F(StartupTest, ACompleteRunTracesEveryStageAndRemovesItsSupportFolder) {
  setup.PutScript(testing::ScriptOf({"Comment", "Comment"}));
  // Another setup started at the same time keeps its own script copy where this engine
  // must not touch it: the shared temporary folder.
  setup.Put(std::string(kTemp) + "zel.tmp", "another setup's script");
  setup.PutSupportArchive({{"readme.txt", "hello"}, {"sub/dialog.dfm", "object"}});
  setup.PutArchiveComponent();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Trace(), testing::FullRunTrace());
  // zel1 was the first free number, and DeleteSupportFolder removed it at the end of the run.
  EXPECT_FALSE(SupportFolderExists(1));
  // The registered owner reaches USERNAME (read in the 32-bit view of a 64-bit Windows).
  platform::RegValue owner;
  ASSERT_EQ(setup.Machine().Reg().ReadValue(platform::RegRoot::LocalMachine,
                                            "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "RegisteredOwner",
                                            owner, platform::RegView::Force32),
            platform::kSuccess);
  EXPECT_FALSE(owner.AsString().empty());
  EXPECT_EQ(store.Get("USERNAME"), owner.AsString());
  EXPECT_TRUE(Messages().empty());
  // This run's copy of the script lived in its own support folder.
  EXPECT_EQ(setup.Read(std::string(kTemp) + "zel.tmp"), "another setup's script");
}

TEST_F(StartupTest, AMediumTakenOutDuringTheRunEndsItAtOnce) {
  // The setup runs from a removable drive, and its folder is gone when the script ends
  // (the medium answers no more questions about it).
  setup.PutScript(testing::BuildScript({{"Terminate with Exit Code", {"7"}}}));
  setup.PutSupportArchive({{"readme.txt", "hello"}});
  setup.PutArchiveComponent();
  // On a drive that is not fixed, MediumRemoved goes on to ask whether the executable's folder
  // still exists.
  ASSERT_EQ(setup.Machine().SimFiles().AddDrive('C', platform::sim::DriveType::Removable), platform::kSuccess);
  // Both spellings fail, so the folder counts as gone whichever form FolderExists is given.
  for (const char* folder : {"C:\\Setup", "C:\\Setup\\"})
    setup.Machine().Faults().Add(
        platform::sim::FaultRule::On(platform::sim::FaultOp::Query, folder, platform::kErrorPathNotFound));
  // The exit code 7 set by the script reaches Run through ProcessExit, thrown by EndAfterEject.
  EXPECT_EQ(Run(), 7);
  std::vector<std::string> expected = testing::FullRunTrace();
  // EndAfterEject throws from inside RunScript, so "</RunScript>" is never traced.
  expected.erase(std::find(expected.begin(), expected.end(), "  </RunScript>"));
  // FreeEngine and DeleteSupportFolder trace their lines before the eject pair, so only
  // "</Quorvane>" comes after it.
  expected.insert(expected.end() - 1, {"  <RemovableMediaPrematureEject>", "  </RemovableMediaPrematureEject>"});
  EXPECT_EQ(Trace(), expected);
  EXPECT_FALSE(SupportFolderExists(1));
}

TEST_F(StartupTest, WithoutALogSwitchNoTraceIsWritten) {
  setup.PutScript(testing::ScriptOf({"Comment"}));
  setup.PutSupportArchive({{"a.txt", "a"}});
  setup.PutArchiveComponent();
  // "/s" without /l gives the trace no target.
  EXPECT_EQ(Run("/s"), 0);
  EXPECT_FALSE(setup.Machine().Files().FileExists("C:\\trace.log"));
}

TEST_F(StartupTest, TheLogPathIsLowerCased) {
  setup.PutScript(testing::ScriptOf({"Comment"}));
  setup.PutSupportArchive({{"a.txt", "a"}});
  setup.PutArchiveComponent();
  setup.Machine().Files().CreateFolder("C:\\Logs");
  EXPECT_EQ(Run("/L=C:\\Logs\\Run.LOG"), 0);
  std::vector<platform::DirEntry> entries;
  setup.Machine().Files().ListFolder("C:\\Logs", entries);
  ASSERT_EQ(entries.size(), 1u);
  // Only the file name's case changes: "Run.LOG" becomes "run.log".
  EXPECT_EQ(entries[0].name, "run.log");
}

// Start-up installs the system's code page before it reads the command line: on a
// Japanese system the log path "C:\ア表\Run.LOG" (0x83 0x41 0x95 0x5C) is lowered
// without touching the second bytes, and the trace goes into that folder.
TEST(StartupOnAJapaneseSystem, InstallsTheCodePageBeforeReadingTheCommandLine) {
  // Run installs the system code page for the whole process, so the test restores 1252 when it
  // ends.
  text::ScopedAnsiCodePage restored(text::CodePage::Windows1252());
  SimSetup setup(profiles::Japanese());
  script::VariableStore store;
  setup.PutScript(testing::ScriptOf({"Comment"}));
  setup.PutSupportArchive({{"a.txt", "a"}});
  setup.PutArchiveComponent();
  const std::string folder = "C:\\\x83\x41\x95\x5C";
  {
    // The folder as the system itself made it.
    text::ScopedAnsiCodePage system(platform::SystemCodePage(setup.Machine().Loc()));
    ASSERT_EQ(setup.Machine().Files().CreateFolder(folder), platform::kSuccess);
  }
  setup.SetCommandLine("/L=" + folder + "\\Run.LOG");
  EXPECT_EQ(Startup(setup.Machine(), store).Run(), 0);
  // The Japanese profile's code page is still installed after Run returns.
  EXPECT_EQ(text::AnsiCodePage().number, 932u);
  EXPECT_EQ(testing::TraceLines(setup.Read(folder + "\\run.log")), testing::FullRunTrace());
}

// traceTail holds the last two expected trace lines; an early exit returns from Run at once,
// skipping the closing trace lines and DeleteSupportFolder.
struct EarlyExit {
  const char* what;
  int exitCode;
  const char* message;
  const char* caption;
  std::vector<std::string> traceTail;
};

TEST_F(StartupTest, EarlyExitsShowTheirMessageAndLeaveTheSupportFolder) {
  // Before the script is loaded there is no product title, so the first caption lacks the "Demo -
  // " prefix the other cases show.
  const EarlyExit cases[] = {
      {"no script", kExitNoScript, "For internal use only", "Quorvane Wizard", {"  <SetupSplash>", "    <StubSize>"}},
      {"no support archive", kExitNoSupportArchive, "Setup resource not found", "Demo - Quorvane Wizard",
       {"    </GlobalLists>", "    <ExtractArchive>"}},
      {"damaged support archive", kExitBadSupportArchive, "Setup resource decompression failure",
       "Demo - Quorvane Wizard", {"    </GlobalLists>", "    <ExtractArchive>"}},
      {"no archive component", kExitBadSupportArchive, "Setup resource decompression failure",
       "Demo - Quorvane Wizard", {"    </GlobalLists>", "    <ExtractArchive>"}},
  };
  for (const auto& c : cases) {
    for (bool silent : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (silent ? " silent" : ""));
      SimSetup fresh;
      std::string what = c.what;
      // With no script appended, LoadScriptFromImage stops after "<StubSize>".
      if (what == "no script")
        fresh.PutEngine(nullptr);
      else
        fresh.PutScript(testing::ScriptOf({"Comment"}));
      // A support archive that extraction rejects.
      if (what == "damaged support archive") fresh.Put(SimSetup::kRes, "PK\3\4 not really a zip");
      // The support archive is present but zel.lib is not, so LoadArchiveComponent fails and the
      // same decompression message appears.
      if (what == "no archive component") fresh.PutSupportArchive({{"a.txt", "a"}});
      if (what != "no archive component") fresh.PutArchiveComponent();
      fresh.SetCommandLine(silent ? "/l=C:\\trace.log /S" : "/l=C:\\trace.log");
      script::VariableStore freshStore;
      EXPECT_EQ(Startup(fresh.Machine(), freshStore).Run(), c.exitCode);
      std::vector<std::string> trace = testing::TraceLines(fresh.Read("C:\\trace.log"));
      ASSERT_GE(trace.size(), 2u);
      EXPECT_EQ(std::vector<std::string>(trace.end() - 2, trace.end()), c.traceTail);
      auto log = MessageBoxesOf(fresh.Machine());
      // Silent runs create no SetupWindows, and ShowError returns before any box.
      if (silent) {
        // Not even the initialisation window.
        EXPECT_TRUE(fresh.Machine().SimUi().Log().empty());
      } else {
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].text, c.message);
        // Owned by the initialisation window, which was up.
        EXPECT_NE(log[0].owner, 0u);
        EXPECT_EQ(log[0].caption, c.caption);
        EXPECT_EQ(log[0].style, platform::mb::kOk | platform::mb::kIconError);
      }
      // Because the early return skips DeleteSupportFolder, zel1 remains.
      EXPECT_TRUE(fresh.Machine().Files().FolderExists(std::string(kTemp) + "zel1"));
    }
  }
}

TEST_F(StartupTest, ADamagedScriptIsARuntimeErrorThatStillCleansUp) {
  setup.PutEngine(nullptr);
  // The script text is appended as written; LoadScript throws, and Run's catch shows the
  // runtime-error message.
  std::string text = "If\r\nEnd\r\n$\r\n";  // ends after the first section
  setup.PutEngine(&text);
  setup.PutSupportArchive({{"a.txt", "a"}});
  setup.PutArchiveComponent();
  EXPECT_EQ(Run(), kExitStartupError);
  auto log = Messages();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(text::StartsWithNoCase(log[0].text, "Runtime error in install: The setup script is damaged"))
      << log[0].text;
  std::vector<std::string> trace = Trace();
  // The run stops inside "<GlobalLists>"; FreeEngine is never reached, but DeleteSupportFolder and
  // the closing line still run.
  EXPECT_EQ(std::vector<std::string>(trace.end() - 4, trace.end()),
            (std::vector<std::string>{"    <GlobalLists>", "  <CachedSupportDir>", "  </CachedSupportDir>",
                                      "</Quorvane>"}));
  EXPECT_FALSE(SupportFolderExists(1));
}

TEST_F(StartupTest, SupportFolderTakesTheFirstFreeNumber) {
  setup.PutScript(testing::ScriptOf({"Comment"}));
  setup.PutArchiveComponent();  // no support archive: the run stops and leaves its folder
  // zel1 is taken, so the first run creates zel2 and leaves it because the support archive is
  // missing.
  setup.Machine().Files().CreateFolderTree(std::string(kTemp) + "zel1");
  EXPECT_EQ(Run("/s"), kExitNoSupportArchive);
  EXPECT_TRUE(SupportFolderExists(2));
  // Another setup creates zel3 between the test for it and its creation.
  setup.Machine().Faults().Add(
      FaultRule::On(FaultOp::CreateFolder, std::string(kTemp) + "zel3", platform::kErrorAlreadyExists).Times(1));
  EXPECT_EQ(Run("/s"), kExitNoSupportArchive);
  EXPECT_TRUE(SupportFolderExists(4));
}

TEST_F(StartupTest, AnUnusableTempFolderIsAClearStartupError) {
  setup.PutScript(testing::ScriptOf({"Comment"}));
  setup.PutArchiveComponent();
  // Access denied is not one of the "exists" errors, so CreateSupportFolder throws on zel1 and Run
  // reports a start-up error.
  setup.Machine().Faults().Add(FaultRule::On(FaultOp::CreateFolder, std::string(kTemp) + "zel*",
                                             platform::kErrorAccessDenied));
  EXPECT_EQ(Run(), kExitStartupError);
  auto log = Messages();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].text.find("Unable to create the support folder"), std::string::npos) << log[0].text;
  // An empty supportFolder makes DeleteSupportFolder skip the deletion, yet the trace still
  // closes.
  EXPECT_EQ(Trace().back(), "</Quorvane>");
}

TEST_F(StartupTest, TheEngineLanguageComesFromTheArchiveComponent) {
  std::string english, german;
  // The appended language file: kSlots English lines, a language name line, then a German block
  // whose second line is the expected resource-not-found text.
  for (int i = 1; i <= services::EngineMessages::kSlots; ++i) {
    english += "en" + std::to_string(i) + "\r\n";
    german += (i == 2 ? std::string("Setup-Ressource nicht gefunden") : "de" + std::to_string(i)) + "\r\n";
  }
  SimSetup machine(profiles::Windows7Sp1());
  auto profile = machine.Machine().Profile();
  // With this user language, LanguageName selects the German block for LoadLanguageText.
  profile.userLanguage = 1031;
  machine.Machine().SetProfile(profile);
  machine.PutScript(testing::ScriptOf({"Comment"}));
  // No support archive is put, so the run ends at ExtractSupportArchive with the kResourceNotFound
  // message.
  machine.PutArchiveComponent(english + "German\r\n" + german);
  // An empty command line is not silent, so the message box is shown.
  machine.SetCommandLine("");
  script::VariableStore freshStore;
  EXPECT_EQ(Startup(machine.Machine(), freshStore).Run(), kExitNoSupportArchive);
  auto log = MessageBoxesOf(machine.Machine());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "Setup-Ressource nicht gefunden");
}

TEST_F(StartupTest, ShellSettingsFollowTheWindowsVersion) {
  struct Case {
    platform::sim::OsProfile profile;
    bool hostApp;
    bool persisted;
  } cases[] = {
      {profiles::Windows7Sp1(), true, false},
      {profiles::Windows8(), true, false},
      {profiles::WindowsVistaSp2(), false, true},
      {profiles::WindowsXpSp3(), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile.name);
    SimSetup machine(c.profile);
    // Without a script the run ends early, but ApplyShellSettings has already run.
    machine.PutEngine(nullptr);
    machine.SetCommandLine("/s");
    script::VariableStore freshStore;
    Startup(machine.Machine(), freshStore).Run();
    auto& reg = machine.Machine().Reg();
    platform::RegValue v;
    // The key is named after the executable's file name alone.
    EXPECT_EQ(reg.ReadValue(platform::RegRoot::ClassesRoot, "Applications\\demo.exe", "IsHostApp", v,
                            platform::RegView::Default) == platform::kSuccess,
              c.hostApp);
    const std::string persisted =
        "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Persisted";
    bool found = reg.ReadValue(platform::RegRoot::CurrentUser, persisted, SimSetup::kExe, v,
                               platform::RegView::Default) == platform::kSuccess;
    EXPECT_EQ(found, c.persisted);
    if (found) {
      // The DWORD 32 ApplyShellSettings writes under the executable's full path.
      EXPECT_EQ(v.AsDword(), 32u);
    }
  }
}

}  // namespace
}  // namespace qv::startup

namespace qv::startup {
namespace {

TEST(StartupWindows, TheInitialisationWindowIsShownWhileTheDialogsAreMadeAndThenGoes) {
  testing::SimSetup setup;
  // One "Display Dialog" line that is not switched off, so the initialisation window counts one
  // dialog.
  auto script = testing::BuildScript({{"Display Dialog", {"page", "R", "FALSE", "", "", ""}}, {"Hide Dialog"}});
  setup.PutScript(script);
  setup.PutSupportArchive({{"page.dfm", "object Page: TForm\n  Caption = 'Page'\n  ClientWidth = 200\n  ClientHeight = 100\nend\n"},
                           {"page.dfm.zelf", ""}});
  setup.PutArchiveComponent();
  setup.SetCommandLine("");
  script::VariableStore store;
  EXPECT_EQ(Startup(setup.Machine(), store).Run(), 0);
  std::vector<std::string> shown;
  for (const auto& r : setup.Machine().SimUi().Log())
    if (r.kind == platform::sim::UiKind::Dialog) shown.push_back(r.caption);
  ASSERT_GE(shown.size(), 2u);
  // The initialisation window comes first with the bare caption, then the page with its dfm
  // Caption in front.
  EXPECT_EQ(shown[0], "Quorvane Wizard");
  EXPECT_EQ(shown[1], "Page - Quorvane Wizard");
  // Every window is gone at the end of the run.
  for (platform::WindowHandle w : setup.Machine().SimWindows().TopWindows())
    EXPECT_FALSE(setup.Machine().SimWindows().IsShowing(w));
}

}  // namespace
}  // namespace qv::startup
