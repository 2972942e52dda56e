#pragma once
// Processes of the real system: CreateProcessA, CreateProcessWithLogonW and
// CreateProcessWithTokenW (both looked up in advapi32 at run time), ShellExecuteExA, the
// Toolhelp process list, and the end of a process by a thread that calls ExitProcess in
// it.
#include "platform/processes.h"

namespace qv::platform::win32 {

class Win32Processes final : public Processes {
 public:
  std::unique_ptr<Process> Start(const ProcessStart& start, ErrorCode& error) override;
  std::unique_ptr<Process> StartWithLogon(const ProcessStart& start, const LogonCredentials& account,
                                          ErrorCode& error) override;
  DesktopStart StartAsDesktopUser(const ProcessStart& start, std::unique_ptr<Process>& process,
                                  ErrorCode& error) override;
  // Initialises COM for the call (shell extensions may need it) and waits for a DDE
  // conversation to end, so it may run on a worker thread that ends soon after.
  ErrorCode StartThroughShell(const ShellStart& start, std::unique_ptr<Process>& process) override;
  ErrorCode List(std::vector<ProcessEntry>& entries) override;
  // A thread started in the process at ExitProcess lets it end as if it had ended
  // itself (its libraries are told). A process of the other bitness, where no such
  // thread can be started, is ended with TerminateProcess instead.
  ErrorCode TerminateById(uint32_t id, uint32_t exitCode, uint32_t waitMs) override;
  // EnumWindows; the caption as the system keeps it (no message to a hung program).
  ErrorCode ListTopLevelWindows(std::vector<TopLevelWindow>& windows) override;
  ErrorCode CloseTopLevelWindow(WindowHandle window) override;
};

}  // namespace qv::platform::win32
