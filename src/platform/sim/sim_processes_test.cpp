/*
 * Tests SimProcesses through a SimPlatform whose clock is frozen, so waits move simulated time
 * instead of sleeping and time checks are exact. The fixture makes C:\Setup\setup.exe the engine,
 * so C:\Setup is the first folder a bare name is searched in. Cases cover the program search, the
 * start log, faults, logon and desktop-token starts, shell starts through registry associations,
 * the process list and termination, and top-level windows.
 */
#include "platform/sim/sim_processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/text.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"

namespace qv::platform::sim {
namespace {

class SimProcessesTest : public ::testing::Test {
 protected:
  // Freezing the clock before anything starts makes Wait advance time by exactly the waited
  // amount.
  explicit SimProcessesTest(OsProfile profile = profiles::Default()) : sim_(root_.Path(), profile) {
    sim_.SimSys().SimTime().Freeze();
    sim_.SimSys().SetExecutablePath("C:\\Setup\\setup.exe");
    // Creates the engine's folder so files put there, such as helper.exe, are found beside the
    // engine.
    sim_.Files().CreateFolderTree("C:\\Setup");
  }
  SimProcesses& Procs() { return sim_.SimProcs(); }
  std::unique_ptr<Process> Start(const std::string& commandLine, ErrorCode& error, std::string folder = {}) {
    ProcessStart s;
    s.commandLine = commandLine;
    s.folder = std::move(folder);
    return Procs().Start(s, error);
  }
  // The folder is everything before the last backslash; an ASSERT failing inside ends only this
  // helper, not the calling test.
  void Put(const std::string& path, const std::string& bytes = "MZ") {
    sim_.Files().CreateFolderTree(path.substr(0, path.rfind('\\')));
    ASSERT_EQ(sim_.Files().WriteWholeFile(path, bytes), kSuccess) << path;
  }
  // Names come in table order; a List failure is recorded and the names gathered so far are still
  // returned.
  std::vector<std::string> Names() {
    std::vector<ProcessEntry> entries;
    EXPECT_EQ(Procs().List(entries), kSuccess);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
  }

  testing::TempRoot root_;
  SimPlatform sim_;
};

SimClock& ClockOf(SimPlatform& sim) { return sim.SimSys().SimTime(); }

// The 5000 ms program: a 1000 ms wait fails and moves the clock by 1000; the endless wait jumps to
// started + 5000, after which exit code 42 shows and the process is no longer running.
TEST_F(SimProcessesTest, AProgramRunsForItsTimeOnTheMachinesClockAndLeavesItsExitCode) {
  Procs().Install("C:\\Tools\\slow.exe", {.exitCode = 42, .runMs = 5000});
  ErrorCode error;
  auto p = Start("C:\\Tools\\slow.exe /x", error);
  ASSERT_TRUE(p) << error;
  const uint64_t started = ClockOf(sim_).NowMs();
  EXPECT_EQ(p->ExitCode(), kStillActive);
  EXPECT_FALSE(p->Wait(1000));
  EXPECT_EQ(ClockOf(sim_).NowMs(), started + 1000);
  EXPECT_EQ(p->ExitCode(), kStillActive);
  EXPECT_TRUE(p->Wait(kWaitForever));
  EXPECT_EQ(ClockOf(sim_).NowMs(), started + 5000);
  EXPECT_EQ(p->ExitCode(), 42u);
  EXPECT_FALSE(Procs().Running(p->Id()));
}

TEST_F(SimProcessesTest, EveryStartIsLoggedWithWhatTheChildGot) {
  sim_.Files().CreateFolderTree("C:\\Work");
  Procs().Install("C:\\Tools\\app.exe", {});
  ProcessStart s;
  s.commandLine = "\"C:\\Tools\\app.exe\" -a";
  s.folder = "C:\\Work";
  s.show = show_state::kMinimizedNoActivate;
  s.environment = {"A=1", "B=2"};
  s.newConsole = true;
  ErrorCode error;
  ASSERT_TRUE(Procs().Start(s, error));
  // Clearing both makes the second start fall back to the engine's environment and current folder.
  s.environment.clear();
  s.folder.clear();
  ASSERT_TRUE(Procs().Start(s, error));

  auto starts = Procs().Starts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].call, "CreateProcess");
  EXPECT_EQ(starts[0].program, "C:\\Tools\\app.exe");
  EXPECT_EQ(starts[0].commandLine, s.commandLine);
  EXPECT_EQ(starts[0].folder, "C:\\Work");
  // The account comes from the default profile, and the record is elevated because the engine is.
  EXPECT_EQ(starts[0].account, "QV-SIM-PC\\User");
  EXPECT_TRUE(starts[0].elevated);
  EXPECT_EQ(starts[0].show, show_state::kMinimizedNoActivate);
  EXPECT_TRUE(starts[0].newConsole);
  EXPECT_EQ(starts[0].environment, (std::vector<std::string>{"A=1", "B=2"}));
  // Without an environment of its own the child has the engine's; without a folder, the
  // engine's current one.
  EXPECT_EQ(starts[1].environment, sim_.Env().Block());
  EXPECT_EQ(starts[1].folder, sim_.SimFiles().CurrentFolder());
}

TEST_F(SimProcessesTest, FindsTheProgramAsCreateProcessDoes) {
  Put("C:\\Program Files\\My App\\tool.exe");
  Put("C:\\Setup\\helper.exe");
  Put(sim_.Os().SystemFolder() + "\\regsvr32.exe");
  Put("C:\\Data\\readme.txt", "text");
  sim_.Files().CreateFolder("C:\\Tools");
  struct Case {
    const char* commandLine;
    const char* folder;
    ErrorCode error;
    std::string program;
  } cases[] = {
      // Unquoted blanks: each run up to a blank is tried, shortest first.
      {"C:\\Program Files\\My App\\tool.exe /s", "", kSuccess, "C:\\Program Files\\My App\\tool.exe"},
      {"\"C:\\Program Files\\My App\\tool\" /s", "", kSuccess, "C:\\Program Files\\My App\\tool.exe"},
      // A bare name: beside the engine, then the system folders and PATH.
      {"helper", "", kSuccess, "C:\\Setup\\helper.exe"},
      {"regsvr32.exe /s x.dll", "", kSuccess, sim_.Os().SystemFolder() + "\\regsvr32.exe"},
      // A file that is not installed as a program still runs (and ends with 0).
      {"C:\\Data\\readme.txt", "", kSuccess, "C:\\Data\\readme.txt"},
      {"C:\\Tools\\missing.exe", "", kErrorFileNotFound, ""},
      {"C:\\NoSuchFolder\\missing.exe", "", kErrorPathNotFound, ""},
      {"nothing-like-it.exe", "", kErrorFileNotFound, ""},
      {"helper", "C:\\NoSuchFolder", kErrorDirectory, ""},
  };
  // Put files are not installed programs, so each successful start has runMs 0 and Wait(0) already
  // finds it ended with exit code 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    ErrorCode error;
    auto p = Start(c.commandLine, error, c.folder);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(bool(p), c.error == kSuccess);
    if (!p) continue;
    EXPECT_TRUE(p->Wait(0));
    EXPECT_EQ(p->ExitCode(), 0u);
    EXPECT_EQ(Procs().Starts().back().program, c.program);
  }
  // Failed starts are not in the log.
  EXPECT_EQ(Procs().Starts().size(), 5u);
}

TEST_F(SimProcessesTest, APlannedFaultKeepsTheProgramFromStarting) {
  Procs().Install("C:\\Tools\\app.exe", {});
  // The rule matches the resolved full path, so the program must first be found for the fault to
  // apply.
  sim_.Faults().Add(FaultRule::On(FaultOp::StartProcess, "*\\app.exe", kErrorBadExeFormat));
  ErrorCode error;
  EXPECT_FALSE(Start("C:\\Tools\\app.exe", error));
  EXPECT_EQ(error, kErrorBadExeFormat);
  EXPECT_TRUE(Procs().Starts().empty());
}

TEST_F(SimProcessesTest, AProgramChangesTheMachineWhenItStarts) {
  // The record's commandLine is the line as given, arguments included.
  Procs().Install("C:\\Tools\\writer.exe", {.onStart = [this](const SimStartRecord& r) {
                                              sim_.Files().WriteWholeFile("C:\\Tools\\out.txt", r.commandLine);
                                            }});
  ErrorCode error;
  ASSERT_TRUE(Start("C:\\Tools\\writer.exe hello", error));
  std::string written;
  EXPECT_EQ(sim_.Files().ReadWholeFile("C:\\Tools\\out.txt", written), kSuccess);
  EXPECT_EQ(written, "C:\\Tools\\writer.exe hello");
}

TEST_F(SimProcessesTest, AHangingProgramEndsOnlyWhenTerminated) {
  Procs().Install("C:\\Tools\\stuck.exe", {.hangs = true});
  ErrorCode error;
  auto p = Start("C:\\Tools\\stuck.exe", error);
  ASSERT_TRUE(p);
  // The deadline is finite, so the frozen clock jumps 60000 ms and the wait fails.
  EXPECT_FALSE(p->Wait(60000));
  EXPECT_EQ(p->ExitCode(), kStillActive);

  // A worker waiting for it without limit is stopped by the watchdog; the program runs on.
  auto worker = sim_.Threading().Start([&] { p->Wait(kWaitForever); });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(worker->Ended());
  // The worker leaves its wait once terminated, and the process it waited on is still running.
  worker->Terminate();
  worker->Join();
  EXPECT_TRUE(Procs().Running(p->Id()));

  // The given code replaces the program's, so Wait(0) succeeds at once with 7.
  EXPECT_EQ(p->Terminate(7), kSuccess);
  EXPECT_TRUE(p->Wait(0));
  EXPECT_EQ(p->ExitCode(), 7u);
}

TEST_F(SimProcessesTest, StartsUnderAnotherAccountOnlyWithItsPassword) {
  Procs().Install("C:\\Tools\\app.exe", {});
  // An empty domain stores the account under the machine's name.
  Procs().AddAccount("installer", "s3cret");
  ProcessStart s;
  s.commandLine = "C:\\Tools\\app.exe";
  struct Case {
    LogonCredentials account;
    ErrorCode error;
  } cases[] = {
      {{"installer", "s3cret", ""}, kSuccess},
      {{"INSTALLER", "s3cret", "qv-sim-pc"}, kSuccess},
      {{"installer", "wrong", ""}, kErrorLogonFailure},
      {{"nobody", "", ""}, kErrorLogonFailure},
  };
  // The second case changes the user's case and names the domain in lower case; both match the
  // upper-cased key.
  for (const auto& c : cases) {
    ErrorCode error;
    auto p = Procs().StartWithLogon(s, c.account, error);
    EXPECT_EQ(error, c.error) << c.account.user;
    if (p) {
      EXPECT_EQ(Procs().Starts().back().call, "CreateProcessWithLogonW");
      // Compared without case, since each case logs the domain and user as spelled in its
      // credentials or the profile.
      EXPECT_TRUE(text::EqualsNoCase(Procs().Starts().back().account, "QV-SIM-PC\\installer"));
      EXPECT_FALSE(Procs().Starts().back().elevated);
    }
  }
}

// The right password still fails on 9x, before any check of it.
TEST(SimProcesses, LogonStartsNeedWindows2000OrLater) {
  testing::TempRoot root;
  SimPlatform sim(root.Path(), profiles::Windows98());
  sim.SimProcs().AddAccount("installer", "s3cret");
  ErrorCode error;
  EXPECT_FALSE(sim.Procs().StartWithLogon({.commandLine = "C:\\WINDOWS\\NOTEPAD.EXE"}, {"installer", "s3cret", ""},
                                          error));
  EXPECT_EQ(error, kErrorProcNotFound);
}

// Each case builds its own platform, as the profile is fixed when the platform is made.
TEST(SimProcesses, TheDesktopUsersTokenServesOnlyAnElevatedEngineUnderAMediumShell) {
  struct Case {
    const char* name;
    OsProfile profile;
    std::optional<uint32_t> shell;
    DesktopStart failure;
    DesktopStart result;
  } cases[] = {
      {"elevated on 7", profiles::Windows7Sp1(), 0x2000, DesktopStart::kStarted, DesktopStart::kStarted},
      {"standard user", profiles::Windows7Sp1(Bits::k64, Account::kStandardUser), 0x2000, DesktopStart::kStarted,
       DesktopStart::kNotApplicable},
      {"XP", profiles::WindowsXpSp3(), 0x2000, DesktopStart::kStarted, DesktopStart::kNotApplicable},
      {"shell elevated too", profiles::Windows7Sp1(), 0x3000, DesktopStart::kStarted, DesktopStart::kNotApplicable},
      {"no shell", profiles::Windows7Sp1(), std::nullopt, DesktopStart::kStarted, DesktopStart::kNotApplicable},
      {"token not duplicated", profiles::Windows7Sp1(), 0x2000, DesktopStart::kTokenNotDuplicated,
       DesktopStart::kTokenNotDuplicated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempRoot root;
    SimPlatform sim(root.Path(), c.profile);
    sim.SimProcs().Install("C:\\Tools\\app.exe", {});
    sim.SimProcs().SetShellIntegrity(c.shell);
    // kStarted means no step fails.
    sim.SimProcs().FailDesktopStep(c.failure);
    std::unique_ptr<Process> p;
    ErrorCode error;
    EXPECT_EQ(sim.Procs().StartAsDesktopUser({.commandLine = "C:\\Tools\\app.exe"}, p, error), c.result);
    EXPECT_EQ(bool(p), c.result == DesktopStart::kStarted);
    if (p) {
      EXPECT_EQ(sim.SimProcs().Starts().back().call, "CreateProcessWithTokenW");
      EXPECT_FALSE(sim.SimProcs().Starts().back().elevated);
    } else {
      // Neither an inapplicable start nor a failing step logs anything.
      EXPECT_TRUE(sim.SimProcs().Starts().empty());
    }
  }
}

TEST_F(SimProcessesTest, TheShellStartsProgramsAndOpensDocumentsWithTheirRegisteredProgram) {
  Procs().Install("C:\\Tools\\viewer.exe", {.exitCode = 3});
  Put("C:\\Docs\\guide.qvd", "doc");
  Put("C:\\Docs\\other.zzz", "doc");
  Registry& reg = sim_.Reg();
  reg.CreateKey(RegRoot::ClassesRoot, ".qvd", RegView::Default);
  // Registers .qvd to QvDoc with only an "open" command; .zzz has no registration at all.
  reg.WriteValue(RegRoot::ClassesRoot, ".qvd", "", RegValue::String("QvDoc"), RegView::Default);
  reg.CreateKey(RegRoot::ClassesRoot, "QvDoc\\shell\\open\\command", RegView::Default);
  reg.WriteValue(RegRoot::ClassesRoot, "QvDoc\\shell\\open\\command", "",
                 RegValue::String("\"C:\\Tools\\viewer.exe\" \"%1\""), RegView::Default);

  struct Case {
    ShellStart start;
    ErrorCode error;
    const char* commandLine;
  } cases[] = {
      {{"open", "C:\\Tools\\viewer.exe", "-x", "", 5}, kSuccess, "C:\\Tools\\viewer.exe -x"},
      {{"", "viewer.exe", "", "C:\\Tools", 0}, kSuccess, "C:\\Tools\\viewer.exe"},
      {{"", "C:\\Docs\\guide.qvd", "", "C:\\Docs", 5}, kSuccess, "\"C:\\Tools\\viewer.exe\" \"C:\\Docs\\guide.qvd\""},
      {{"print", "C:\\Docs\\guide.qvd", "", "", 5}, kErrorNoAssociation, ""},
      {{"open", "C:\\Docs\\other.zzz", "", "", 5}, kErrorNoAssociation, ""},
      {{"open", "C:\\Docs\\missing.qvd", "", "", 5}, kErrorFileNotFound, ""},
  };
  // "viewer.exe" is found in its folder first; guide.qvd with no verb falls back to "open";
  // "print" has no command; other.zzz has no class; missing.qvd fails in Resolve before the
  // registry is read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start.file + " " + c.start.verb);
    std::unique_ptr<Process> p;
    EXPECT_EQ(Procs().StartThroughShell(c.start, p), c.error);
    ASSERT_EQ(bool(p), c.error == kSuccess);
    if (!p) continue;
    EXPECT_TRUE(p->Wait(kWaitForever));
    // Every successful case runs viewer.exe, so each ends with its installed exit code 3.
    EXPECT_EQ(p->ExitCode(), 3u);
    EXPECT_EQ(Procs().Starts().back().call, "ShellExecuteEx");
    EXPECT_EQ(Procs().Starts().back().commandLine, c.commandLine);
    EXPECT_EQ(Procs().Starts().back().show, c.start.show);
  }
}

TEST_F(SimProcessesTest, ListsTheRunningProcessesAndEndsThemById) {
  auto names = Names();
  // explorer.exe is the NT shell entry; setup.exe is the engine's file name.
  for (const char* expected : {"System", "csrss.exe", "explorer.exe", "setup.exe"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;

  // AddRunning's default program hangs, so both stay until terminated.
  uint32_t first = Procs().AddRunning("C:\\Tools\\notepad.exe");
  uint32_t second = Procs().AddRunning("C:\\Other\\notepad.exe");
  names = Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "notepad.exe"), 2);
  EXPECT_EQ(Procs().TerminateById(first, 1, 3141), kSuccess);
  names = Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "notepad.exe"), 1);
  EXPECT_TRUE(Procs().Running(second));
  // The same id again is already ended, so it gives kErrorInvalidParameter.
  EXPECT_EQ(Procs().TerminateById(first, 1, 0), kErrorInvalidParameter);

  std::vector<ProcessEntry> entries;
  Procs().List(entries);
  auto csrss = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.name == "csrss.exe"; });
  ASSERT_NE(csrss, entries.end());
  // csrss.exe is a system process, so it refuses.
  EXPECT_EQ(Procs().TerminateById(csrss->id, 1, 0), kErrorAccessDenied);

  // A program that ended leaves the list.
  Procs().Install("C:\\Tools\\quick.exe", {.runMs = 10});
  ErrorCode error;
  auto quick = Start("C:\\Tools\\quick.exe", error);
  names = Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "quick.exe"), 1);
  quick->Wait(kWaitForever);
  names = Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "quick.exe"), 0);
}

TEST(SimProcesses, Windows9xListsFileNamesOfItsFullPaths) {
  testing::TempRoot root;
  SimPlatform sim(root.Path(), profiles::Windows98());
  std::vector<ProcessEntry> entries;
  ASSERT_EQ(sim.Procs().List(entries), kSuccess);
  auto has = [&](const char* name) {
    return std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
  };
  EXPECT_TRUE(has("EXPLORER.EXE"));
  EXPECT_TRUE(has("KERNEL32.DLL"));
  // 9x lists none of the NT system processes.
  EXPECT_FALSE(has("csrss.exe"));
}

// Terminate Program's view of the desktop: the windows topmost first; a close request posts
// cancel-mode and close, and a window that keeps itself open stays.
TEST_F(SimProcessesTest, ListsTopLevelWindowsInZOrderAndAsksThemToClose) {
  WindowHandle notepad = Procs().AddTopLevelWindow("Notepad", "notes.txt - Notepad");
  // Added last, so it is topmost.
  WindowHandle viewer = Procs().AddTopLevelWindow("PhotoViewerFrame", "Photo Viewer", false);
  std::vector<TopLevelWindow> windows;
  ASSERT_EQ(Procs().ListTopLevelWindows(windows), kSuccess);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].handle, viewer);
  EXPECT_EQ(windows[0].className, "PhotoViewerFrame");
  EXPECT_EQ(windows[1].caption, "notes.txt - Notepad");

  // The viewer keeps itself open, while the notepad window is erased, so closing notepad again
  // fails.
  EXPECT_EQ(Procs().CloseTopLevelWindow(viewer), kSuccess);
  EXPECT_EQ(Procs().CloseTopLevelWindow(notepad), kSuccess);
  EXPECT_EQ(Procs().MessagesTo(notepad), (std::vector<std::string>{"WM_CANCELMODE", "WM_CLOSE"}));
  ASSERT_EQ(Procs().ListTopLevelWindows(windows), kSuccess);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].handle, viewer);
  EXPECT_EQ(Procs().CloseTopLevelWindow(notepad), kErrorInvalidWindowHandle);
}

}  // namespace
}  // namespace qv::platform::sim
