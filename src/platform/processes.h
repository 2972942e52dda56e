#pragma once
// Programs the engine starts and the processes it looks at: a plain start, a start under
// another account or with the desktop user's token, the shell's start of a program or
// document, and the list of running processes with an end by process id.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/user_interface.h"

namespace qv::platform {

// The window show states (SW_ numbers) the engine asks for.
namespace show_state {
inline constexpr int kHide = 0;
inline constexpr int kNormal = 1;
inline constexpr int kMinimized = 2;
inline constexpr int kMaximized = 3;
inline constexpr int kShow = 5;
inline constexpr int kMinimizedNoActivate = 7;
}  // namespace show_state

// The exit code a process reports while it still runs (STILL_ACTIVE).
inline constexpr uint32_t kStillActive = 259;
inline constexpr uint32_t kWaitForever = 0xFFFFFFFF;

// What a start asks of the new process.
struct ProcessStart {
  // The whole command line, the program first (in double quotes when its path holds
  // blanks); the system finds a program given without a folder as CreateProcess does.
  std::string commandLine{};
  // The working folder; empty: the engine's current folder.
  std::string folder{};
  // A show_state for the program's first window; -1 leaves it to the program.
  int show = -1;
  // NAME=value entries of the child's whole environment; empty: the engine's own.
  std::vector<std::string> environment{};
  bool newConsole = false;
  bool inheritHandles = false;
};

// A started process. Destroying the object lets go of it; the process runs on.
class Process {
 public:
  virtual ~Process() = default;
  virtual uint32_t Id() = 0;
  // Waits at most `timeoutMs` (kWaitForever: without limit) for the process to end; true
  // when it has ended.
  virtual bool Wait(uint32_t timeoutMs) = 0;
  // The exit code, kStillActive while the process runs.
  virtual uint32_t ExitCode() = 0;
  // Ends the process at once with `exitCode`.
  virtual ErrorCode Terminate(uint32_t exitCode) = 0;
};

// The account a program is started under.
struct LogonCredentials {
  std::string user{};
  std::string password{};
  std::string domain{};  // empty: the user's own machine or the domain in the name
};

// How a start with the desktop user's token went. The token is taken from the desktop
// shell when this process runs elevated (high integrity) on Vista or later and the shell
// runs at medium integrity; it is stripped of the privileges an ordinary user does not
// hold.
enum class DesktopStart {
  kStarted,
  // Not elevated, an earlier Windows, no desktop shell, a shell at another integrity, or
  // the debug privilege cannot be enabled: the caller starts the program itself.
  kNotApplicable,
  kShellNotOpened,       // the shell's process cannot be opened
  kTokenNotOpened,       // nor its token
  kTokenNotDuplicated,   // the primary token copy cannot be made
  kPrivilegeNotRemoved,  // a privilege cannot be taken off the copy
  kNoTokenStart,         // the system has no CreateProcessWithTokenW
  kStartFailed,          // the start with the token failed
};

// A start through the shell (ShellExecuteEx), which also opens documents with the
// program registered for them.
struct ShellStart {
  std::string verb{};  // "open", "runas", ...; empty: the file's default action
  std::string file{};
  std::string parameters{};
  std::string folder{};
  int show = show_state::kShow;
};

// One running process as the process list gives it.
struct ProcessEntry {
  // The executable's file name only: systems that report a full path (Windows 9x) give
  // the same name as the others.
  std::string name{};
  uint32_t id = 0;
};

// A top-level window of any program, as Terminate Program looks for them.
struct TopLevelWindow {
  WindowHandle handle = 0;
  std::string className{};
  std::string caption{};
};

class Processes {
 public:
  virtual ~Processes() = default;
  // CreateProcess. Null with the system's error when the program cannot be started.
  virtual std::unique_ptr<Process> Start(const ProcessStart& start, ErrorCode& error) = 0;
  // CreateProcessWithLogonW with the account's profile loaded; kErrorProcNotFound when
  // the system lacks the call (Windows 9x and NT 4), else the system's error.
  virtual std::unique_ptr<Process> StartWithLogon(const ProcessStart& start, const LogonCredentials& account,
                                                  ErrorCode& error) = 0;
  // The start with the desktop user's token (see DesktopStart); `process` is set only
  // for kStarted, `error` carries the system's error of a failed step.
  virtual DesktopStart StartAsDesktopUser(const ProcessStart& start, std::unique_ptr<Process>& process,
                                          ErrorCode& error) = 0;
  // ShellExecuteEx asking for the process and showing no error dialog. `process` stays
  // null when the shell handed the file to a program that was already running.
  virtual ErrorCode StartThroughShell(const ShellStart& start, std::unique_ptr<Process>& process) = 0;

  // The running processes, in the order the system lists them.
  virtual ErrorCode List(std::vector<ProcessEntry>& entries) = 0;
  // Ends the process with that id (enabling the debug privilege first, where the system
  // has one) and waits at most `waitMs` for it to be gone. kSuccess once the process was
  // told to end, even when it had not ended within the wait.
  virtual ErrorCode TerminateById(uint32_t id, uint32_t exitCode, uint32_t waitMs) = 0;

  // The top-level windows of the desktop in Z order, the topmost first (EnumWindows),
  // hidden ones included.
  virtual ErrorCode ListTopLevelWindows(std::vector<TopLevelWindow>& windows) = 0;
  // Asks a program's window to close as a user would: the cancel-mode message (which
  // ends a drag or a menu it is in) and then the close message, both posted.
  virtual ErrorCode CloseTopLevelWindow(WindowHandle window) = 0;
};

}  // namespace qv::platform
