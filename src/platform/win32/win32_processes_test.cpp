/*
 * Drives Win32Processes against a real helper program, qv_test_child.exe, found beside the test
 * executable, whose command line tells it to exit with a code, sleep, or write its environment or
 * working folder to a file. The fixture makes one Win32Platform and takes from it both the process
 * service and a scratch folder, so the fixture tests read the child's output files through the
 * same platform. The tests check that exit codes come back whole, that a failed start gives the
 * system's error, and that the shell start hands back a process. They also check that the process
 * list shows the child by file name until TerminateById ends it, and that top-level windows are
 * listed and asked to close in order.
 */
#include "platform/win32/win32_processes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "common/text.h"
#include "platform/win32/win32_listening_window.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_scratch_folder.h"

namespace qv::platform::win32 {
namespace {

// procs_ and scratch_ are declared after platform_ because members are initialised in declaration
// order and both are taken from platform_.
class Win32ProcessesTest : public ::testing::Test {
 protected:
  // The helper program beside the tests.
  std::string Child(const std::string& arguments) {
    // Cuts the test's own path at its last backslash and quotes the child's full path, so a folder
    // with spaces stays one argument; for example C:\t\qv_windows_tests.exe gives
    // "C:\t\qv_test_child.exe" followed by the arguments.
    std::string exe = platform_.Self().ExecutablePath();
    return "\"" + exe.substr(0, exe.rfind('\\')) + "\\qv_test_child.exe\" " + arguments;
  }
  // Reports the error code and command line on failure but still returns the null pointer, so the
  // caller's ASSERT_TRUE is what stops the test.
  std::unique_ptr<Process> Start(ProcessStart start) {
    ErrorCode error;
    auto p = procs_.Start(start, error);
    EXPECT_TRUE(p) << "error " << error << " starting " << start.commandLine;
    return p;
  }
  std::vector<ProcessEntry> List() {
    std::vector<ProcessEntry> entries;
    EXPECT_EQ(procs_.List(entries), kSuccess);
    return entries;
  }

  Win32Platform platform_;
  Processes& procs_ = platform_.Procs();
  ScratchFolder scratch_{platform_};
};

TEST_F(Win32ProcessesTest, StartsAProgramAndReadsItsWholeExitCode) {
  // 314 does not fit in a byte (a byte would keep only 58), so this checks that the full exit code
  // is read.
  auto p = Start({.commandLine = Child("exit 314"), .show = show_state::kHide});
  ASSERT_TRUE(p);
  EXPECT_NE(p->Id(), 0u);
  EXPECT_TRUE(p->Wait(30000));
  EXPECT_EQ(p->ExitCode(), 314u);

  auto running = Start({.commandLine = Child("sleep 60000")});
  ASSERT_TRUE(running);
  // A child sleeping for a minute has not ended after 50 ms, so its exit code must still read as
  // kStillActive; Terminate(9) then sets the code it ends with.
  EXPECT_FALSE(running->Wait(50));
  EXPECT_EQ(running->ExitCode(), kStillActive);
  EXPECT_EQ(running->Terminate(9), kSuccess);
  EXPECT_TRUE(running->Wait(30000));
  EXPECT_EQ(running->ExitCode(), 9u);
}

TEST_F(Win32ProcessesTest, TheChildGetsExactlyTheEnvironmentAndFolderItIsGiven) {
  const std::string envFile = scratch_ / "env.txt", cwdFile = scratch_ / "cwd.txt";
  // Only A=1 and B=2 are passed, and the child writes one entry per line in the order it received
  // them.
  auto p = Start({.commandLine = Child("env \"" + envFile + "\""), .environment = {"A=1", "B=2"}});
  ASSERT_TRUE(p && p->Wait(30000));
  std::string env;
  ASSERT_EQ(platform_.Files().ReadWholeFile(envFile, env), kSuccess);
  // The given entries and none of the engine's (wine adds its own WINE... entries and the
  // system root to every process).
  EXPECT_TRUE(text::StartsWithNoCase(env, "A=1\nB=2\n")) << env;
  EXPECT_FALSE(text::ContainsNoCase(env, "\nPATH=")) << env;
  EXPECT_FALSE(text::ContainsNoCase(env, "\nTEMP=")) << env;

  // The folder becomes the child's working folder; newConsole is set here as well, so the start
  // with a console of its own is exercised too.
  auto q = Start({.commandLine = Child("cwd \"" + cwdFile + "\""), .folder = scratch_.Path(), .newConsole = true});
  ASSERT_TRUE(q && q->Wait(30000));
  std::string cwd;
  ASSERT_EQ(platform_.Files().ReadWholeFile(cwdFile, cwd), kSuccess);
  EXPECT_TRUE(text::EqualsNoCase(cwd, scratch_.Path())) << cwd;
}

TEST_F(Win32ProcessesTest, AProgramThatCannotStartGivesTheSystemsError) {
  struct Case {
    ProcessStart start;
    ErrorCode error;
  } cases[] = {
      {{.commandLine = "\"" + scratch_ / "missing.exe" + "\""}, kErrorFileNotFound},
      {{.commandLine = Child("exit 0"), .folder = scratch_ / "no such folder"}, kErrorDirectory},
      {{.commandLine = std::string("a\0b", 3)}, kErrorInvalidParameter},
  };
  for (const auto& c : cases) {
    // error starts as kSuccess, so a Start that fails without setting it shows up as a mismatch.
    ErrorCode error = kSuccess;
    EXPECT_FALSE(procs_.Start(c.start, error)) << c.start.commandLine;
    EXPECT_EQ(error, c.error) << c.start.commandLine;
  }
}

TEST_F(Win32ProcessesTest, TheShellStartsAProgramAndHandsBackItsProcess) {
  std::string exe = platform_.Self().ExecutablePath();
  ShellStart start{"open", exe.substr(0, exe.rfind('\\')) + "\\qv_test_child.exe", "exit 5", scratch_.Path(),
                   show_state::kHide};
  std::unique_ptr<Process> p;
  // The "open" verb on the child with arguments "exit 5" goes through the shell and must still
  // yield a process whose exit code can be read.
  ASSERT_EQ(procs_.StartThroughShell(start, p), kSuccess);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->Wait(30000));
  EXPECT_EQ(p->ExitCode(), 5u);

  start.file = scratch_ / "missing.exe";
  // p still holds the earlier process here, so the test also requires the failing call to clear
  // it.
  EXPECT_EQ(procs_.StartThroughShell(start, p), kErrorFileNotFound);
  EXPECT_FALSE(p);
}

TEST_F(Win32ProcessesTest, ListsProcessesByFileNameAndEndsOneById) {
  auto own = List();
  EXPECT_TRUE(std::any_of(own.begin(), own.end(), [](const ProcessEntry& e) {
    // The test program must find itself in the list by its file name and its own id.
    return text::EqualsNoCase(e.name, "qv_windows_tests.exe") && e.id == GetCurrentProcessId();
  }));

  auto p = Start({.commandLine = Child("sleep 60000")});
  ASSERT_TRUE(p);
  auto entries = List();
  auto child = std::find_if(entries.begin(), entries.end(), [&](const ProcessEntry& e) { return e.id == p->Id(); });
  ASSERT_NE(child, entries.end());
  EXPECT_EQ(child->name, "qv_test_child.exe");

  // The wait of 3141 ms bounds how long the call waits for the end; the test expects the process
  // to have ended by the time the call returns, so Wait(0) succeeds immediately.
  EXPECT_EQ(procs_.TerminateById(p->Id(), 77, 3141), kSuccess);
  EXPECT_TRUE(p->Wait(0));
  EXPECT_EQ(p->ExitCode(), 77u);
  entries = List();
  EXPECT_TRUE(std::none_of(entries.begin(), entries.end(), [&](const ProcessEntry& e) { return e.id == p->Id(); }));
}

// Whatever the system answers for the other accounts, a started program runs.
TEST_F(Win32ProcessesTest, TheOtherAccountStartsAreThereAndStartOrSayWhy) {
  ErrorCode error = kSuccess;
  // The account and password are meant to be refused; the one firm requirement is that the
  // advapi32 function was found, which rules out kErrorProcNotFound.
  auto p = procs_.StartWithLogon({.commandLine = Child("exit 3")}, {"qvnobody", "wrong", "."}, error);
  EXPECT_NE(error, kErrorProcNotFound);
  if (p) {
    EXPECT_TRUE(p->Wait(30000));
    EXPECT_EQ(p->ExitCode(), 3u);
  }
  std::unique_ptr<Process> q;
  DesktopStart result = procs_.StartAsDesktopUser({.commandLine = Child("exit 4")}, q, error);
  // A process must exist exactly when the result is kStarted.
  EXPECT_EQ(bool(q), result == DesktopStart::kStarted);
  if (q) {
    EXPECT_TRUE(q->Wait(30000));
    EXPECT_EQ(q->ExitCode(), 4u);
  }
}

// A top-level window of the test that notes the messages asking it to close.
struct CloseNotes {
  // Each close-related message appends a word, so the string records their order.
  std::string seen;
};

LRESULT CALLBACK CloseNotesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Until the helper stores the pointer in GWLP_USERDATA it is null, and messages pass straight to
  // DefWindowProcA.
  auto* noted = reinterpret_cast<CloseNotes*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (noted) {
    if (message == WM_CANCELMODE) noted->seen += "cancel ";
    if (message == WM_CLOSE) {
      noted->seen += "close ";
      return 0;  // the window stays, so the order can be read
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The desktop's windows with class and caption; a close request arrives as cancel mode,
// then close.
TEST(Win32TopLevelWindowsTest, ListsWindowsAndAsksOneToClose) {
  CloseNotes noted;
  // The window is made on this thread, so its messages arrive only through the pump below.
  HWND window = testing::MakeListeningWindow("QvCloseNotes", CloseNotesProc, noted);
  ASSERT_NE(window, nullptr);
  Win32Processes procs;
  std::vector<TopLevelWindow> windows;
  ASSERT_EQ(procs.ListTopLevelWindows(windows), kSuccess);
  auto found = std::find_if(windows.begin(), windows.end(),
                            [window](const TopLevelWindow& w) { return w.handle == WindowHandle(window); });
  ASSERT_NE(found, windows.end());
  EXPECT_EQ(found->className, "QvCloseNotes");
  EXPECT_EQ(found->caption, "qv listening window");

  ASSERT_EQ(procs.CloseTopLevelWindow(WindowHandle(window)), kSuccess);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  EXPECT_EQ(noted.seen, "cancel close ");
  DestroyWindow(window);
  // Once the window is destroyed its handle is no longer valid, and the close request must report
  // kErrorInvalidWindowHandle.
  EXPECT_EQ(procs.CloseTopLevelWindow(WindowHandle(window)), kErrorInvalidWindowHandle);
}

}  // namespace
}  // namespace qv::platform::win32
