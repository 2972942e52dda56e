#pragma once
// File operations at restart on the real system: MoveFileExA with
// MOVEFILE_DELAY_UNTIL_REBOOT on NT, wininit.ini's [rename] section on 9x (which has no
// such call); the restart itself with ExitWindowsEx.
#include "platform/file_system.h"
#include "platform/registry.h"
#include "platform/restart.h"

namespace qv::platform::win32 {

class Win32Restart final : public Restart {
 public:
  Win32Restart(FileSystem& files, Registry& registry) : files_(files), registry_(registry) {}
  ErrorCode MoveAtRestart(const std::string& from, const std::string& to) override;
  ErrorCode DeleteAtRestart(const std::string& path) override;
  ErrorCode PendingOperations(std::vector<PendingFileOperation>& operations) override;
  ErrorCode RequestRestart() override;

 private:
  FileSystem& files_;
  Registry& registry_;
};

}  // namespace qv::platform::win32
