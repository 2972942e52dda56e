#pragma once
// Processes on a simulated machine. A test installs programs by path: their exit code,
// how long they run on the machine's clock (or that they never end), and what they do to
// the machine when they start. A program that is not installed but exists as a file runs
// and ends at once with exit code 0; a missing one gives the system's error. Every start
// is logged with its command line, folder, account and environment; the fault plan can
// stop any program from starting (FaultOp::StartProcess, on the program's full path).
//
// The process list starts with the system's own processes of the profile's Windows, the
// desktop shell and the engine itself, and holds each started process until it ends.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/processes.h"
#include "platform/sim/fault_plan.h"

namespace qv::platform::sim {

class SimFileSystem;
class SimRegistry;
class SimSystem;

// One start, as the machine saw it.
struct SimStartRecord {
  // "CreateProcess", "CreateProcessWithLogonW", "CreateProcessWithTokenW" or
  // "ShellExecuteEx".
  std::string call{};
  std::string commandLine{};
  std::string program{};  // the program's full path
  std::string folder{};   // the working folder the child got
  std::string account{};  // "DOMAIN\user"
  bool elevated = false;  // the child's token is the elevated one
  std::vector<std::string> environment{};  // the child's whole environment
  int show = -1;
  bool newConsole = false;
  bool inheritHandles = false;
  std::string verb{};  // ShellExecuteEx only
  uint32_t id = 0;
};

struct SimProgram {
  uint32_t exitCode = 0;
  // Machine time from the start to the end.
  uint64_t runMs = 0;
  // Never ends by itself.
  bool hangs = false;
  // What the program does to the machine, called when it starts.
  std::function<void(const SimStartRecord&)> onStart{};
};

class SimProcesses : public Processes {
 public:
  SimProcesses(SimFileSystem& files, SimRegistry& registry, SimSystem& system, FaultPlan* faults);
  ~SimProcesses() override;

  std::unique_ptr<Process> Start(const ProcessStart& start, ErrorCode& error) override;
  // Checks the password of an account the test added (AddAccount); kErrorLogonFailure
  // for another. Missing before Windows 2000 and on 9x.
  std::unique_ptr<Process> StartWithLogon(const ProcessStart& start, const LogonCredentials& account,
                                          ErrorCode& error) override;
  // Applies on Vista and later when the profile is elevated and the desktop shell runs
  // (at medium integrity unless set otherwise); the child is not elevated.
  DesktopStart StartAsDesktopUser(const ProcessStart& start, std::unique_ptr<Process>& process,
                                  ErrorCode& error) override;
  // Programs (.exe, .com, .bat, .cmd) start with "open", "runas" or the default verb;
  // other files with the command of the verb their type registers under
  // HKEY_CLASSES_ROOT (kErrorNoAssociation when there is none).
  ErrorCode StartThroughShell(const ShellStart& start, std::unique_ptr<Process>& process) override;
  ErrorCode List(std::vector<ProcessEntry>& entries) override;
  // The system's own processes refuse (kErrorAccessDenied); an unknown id gives
  // kErrorInvalidParameter.
  ErrorCode TerminateById(uint32_t id, uint32_t exitCode, uint32_t waitMs) override;
  ErrorCode ListTopLevelWindows(std::vector<TopLevelWindow>& windows) override;
  // kErrorInvalidWindowHandle for a window that is not there. A window that closes on
  // request is gone afterwards.
  ErrorCode CloseTopLevelWindow(WindowHandle window) override;

  // A window of another program, put on top of the Z order. Returns its handle.
  WindowHandle AddTopLevelWindow(const std::string& className, const std::string& caption,
                                 bool closesOnRequest = true);
  // The messages posted to a window ("WM_CANCELMODE", "WM_CLOSE"), in order; kept after
  // it closed.
  std::vector<std::string> MessagesTo(WindowHandle window) const;

  // Installs (or replaces) the program at `path`, creating an empty file there when
  // there is none.
  void Install(const std::string& path, SimProgram program);
  // A process running when the test starts (a program the user opened); never ends by
  // itself. Returns its id.
  uint32_t AddRunning(const std::string& imagePath, SimProgram program = {.hangs = true});
  // An account CreateProcessWithLogonW accepts; an empty domain is the machine's own.
  void AddAccount(const std::string& user, const std::string& password, const std::string& domain = {});
  // The desktop shell's integrity level (0x2000 medium, 0x3000 high), or no shell.
  void SetShellIntegrity(std::optional<uint32_t> level);
  // Makes one step of the start with the desktop user's token fail (kStarted: none).
  void FailDesktopStep(DesktopStart step);

  // The processes of a freshly started machine of the current profile; every process
  // running until now is gone. Installed programs, accounts and the start log stay.
  void Reset();

  std::vector<SimStartRecord> Starts() const;
  bool Running(uint32_t id) const;

  struct Proc;

 private:
  std::unique_ptr<Process> Launch(SimStartRecord record, ErrorCode& error);
  ErrorCode Resolve(const std::string& commandLine, std::string& program);
  bool Ended(const Proc& p) const;
  std::string OwnAccount() const;

  SimFileSystem& files_;
  SimRegistry& registry_;
  SimSystem& system_;
  FaultPlan* faults_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, SimProgram> programs_;  // by upper-cased full path
  std::vector<std::shared_ptr<Proc>> table_;     // in start order
  std::vector<SimStartRecord> starts_;
  std::map<std::string, std::string> accounts_;  // "DOMAIN\USER" upper-cased -> password
  std::optional<uint32_t> shellIntegrity_ = 0x2000;
  DesktopStart desktopFailure_ = DesktopStart::kStarted;
  struct Window {
    TopLevelWindow window;
    bool closesOnRequest = true;
  };
  std::vector<Window> windows_;  // the topmost first
  std::map<WindowHandle, std::vector<std::string>> windowMessages_;
  WindowHandle nextWindow_ = 0x10010;
  uint32_t nextId_ = 1200;
  uint32_t engineId_ = 0;
  uint32_t shellId_ = 0;

  friend class SimProcess;
};

}  // namespace qv::platform::sim
