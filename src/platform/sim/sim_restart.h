#pragma once
// Restarts of a simulated machine. Pending file operations are kept where the profile's
// Windows keeps them: the PendingFileRenameOperations value of the simulated registry on
// NT (only an elevated administrator may add to it), the [rename] section of wininit.ini
// in the Windows folder on 9x (with short names). Restart requests are counted, never
// carried out by themselves; RestartMachine is the test's "the machine restarted" step.
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "platform/restart.h"

namespace qv::platform::sim {

class SimFileSystem;
class SimRegistry;
class SimSystem;

class SimRestart : public Restart {
 public:
  SimRestart(SimFileSystem& files, SimRegistry& registry, SimSystem& system);

  ErrorCode MoveAtRestart(const std::string& from, const std::string& to) override;
  ErrorCode DeleteAtRestart(const std::string& path) override;
  ErrorCode PendingOperations(std::vector<PendingFileOperation>& operations) override;
  // Recorded; nothing restarts. kErrorPrivilegeNotHeld for a standard user of NT, who
  // holds no shutdown privilege on a server (never refused on a workstation).
  ErrorCode RequestRestart() override;

  size_t RestartRequests() const;
  // Carries out the pending operations in order, as the system does while it starts: an
  // operation that fails (a file that is not there) is skipped. Then the list is empty (9x renames wininit.ini to
  // wininit.bak). Returns the operations that failed.
  std::vector<PendingFileOperation> RestartMachine();

 private:
  ErrorCode Schedule(PendingFileOperation op);
  std::string Wininit() const;

  SimFileSystem& files_;
  SimRegistry& registry_;
  SimSystem& system_;
  mutable std::mutex mutex_;
  size_t requests_ = 0;
};

}  // namespace qv::platform::sim
