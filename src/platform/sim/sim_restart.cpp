/*
 * Simulates delayed file operations and machine restarts. Schedule records each move or delete in
 * the profile's store under the mutex: the Session Manager's multi-string value in the simulated
 * registry on NT, or wininit.ini through the wininit helpers on 9x. RestartMachine reads the list
 * back, carries out each operation against the simulated file system under AsSystem, then empties
 * the list by deleting the value or renaming the INI file to WININIT.BAK. RestartRequests only
 * counts requests.
 */
#include "platform/sim/sim_restart.h"

#include "common/text.h"
#include "common/win_path.h"
#include "platform/sim/as_system.h"
#include "platform/sim/sim_file_system.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_system.h"

namespace qv::platform::sim {
namespace {

// The long path of a path given by short names, as DOS finds the entries; the path as
// given where an entry is missing.
std::string LongPath(SimFileSystem& files, const std::string& path) {
  // Only the first component is kept as given; each later one is resolved against the path built
  // so far.
  std::vector<std::string> parts = winpath::Components(path);
  // A path with no components is returned as it is.
  if (parts.empty()) return path;
  std::string current = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) {
    std::string next = current + "\\" + parts[i];
    std::vector<DirEntry> entries;
    if (!files.FileExists(next) && !files.FolderExists(next) && files.ListFolder(current + "\\", entries) == kSuccess) {
      for (const auto& e : entries) {
        std::string shortName = winpath::ExtractFileName(files.ShortPathName(current + "\\" + e.name));
        if (text::EqualsNoCase(shortName, parts[i])) {
          next = current + "\\" + e.name;
          break;
        }
      }
    }
    // When nothing matched, the given name is kept and resolution goes on from there.
    current = next;
  }
  return current;
}

}  // namespace

// Keeps references only, so the file system, registry and system must outlive this object.
SimRestart::SimRestart(SimFileSystem& files, SimRegistry& registry, SimSystem& system)
    : files_(files), registry_(registry), system_(system) {}

std::string SimRestart::Wininit() const { return WininitPath(system_.WindowsFolder()); }

ErrorCode SimRestart::Schedule(PendingFileOperation op) {
  std::lock_guard lock(mutex_);
  // On 9x the paths go unchanged to the wininit helper, which writes the INI file.
  if (!system_.Profile().NtFamily()) return AddWininitRename(files_, Wininit(), std::move(op));
  op.from = files_.FullPath(op.from);
  // An empty target marks a delete and is left empty.
  if (!op.to.empty()) op.to = files_.FullPath(op.to);
  RegValue value;
  std::string data;
  // Any failed read, including a missing value, is treated as an empty list, so the first
  // operation starts a new one.
  if (registry_.ReadValue(RegRoot::LocalMachine, kSessionManagerKey, kPendingRenamesValue, value, RegView::Default) ==
      kSuccess)
    data = value.data;
  // The key is created first because writing into a missing key fails; without rights this is
  // where access is refused.
  ErrorCode e = registry_.CreateKey(RegRoot::LocalMachine, kSessionManagerKey, RegView::Default);
  if (e) return e;
  RegValue updated;
  updated.type = regtype::kMultiSz;
  updated.data = AppendPendingRename(data, op);
  return registry_.WriteValue(RegRoot::LocalMachine, kSessionManagerKey, kPendingRenamesValue, updated,
                              RegView::Default);
}

ErrorCode SimRestart::MoveAtRestart(const std::string& from, const std::string& to) {
  // Moves are scheduled with replace set, deletes without it.
  return Schedule({from, to, true});
}

ErrorCode SimRestart::DeleteAtRestart(const std::string& path) { return Schedule({path, {}, false}); }

ErrorCode SimRestart::PendingOperations(std::vector<PendingFileOperation>& operations) {
  if (!system_.Profile().NtFamily()) return ReadWininitRenames(files_, Wininit(), operations);
  return ReadPendingRenames(registry_, operations);
}

ErrorCode SimRestart::RequestRestart() {
  const OsProfile p = system_.Profile();
  std::lock_guard lock(mutex_);
  // An NT profile whose product type is not 1 refuses a caller without privilege; no other profile
  // is refused.
  if (p.NtFamily() && p.version.productType != 1 && !p.Privileged()) return kErrorPrivilegeNotHeld;
  ++requests_;
  return kSuccess;
}

size_t SimRestart::RestartRequests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<PendingFileOperation> SimRestart::RestartMachine() {
  std::vector<PendingFileOperation> pending, failed;
  // The result is not checked; if reading fails, pending stays empty and nothing is carried out.
  PendingOperations(pending);
  // The system itself acts while it starts: the user's rights do not apply.
  AsSystem systemFiles(files_);
  AsSystem systemRegistry(registry_);
  const bool dos = !system_.Profile().NtFamily();
  // Each operation is taken by value so its paths can be rewritten while failed keeps what was
  // actually tried.
  for (auto op : pending) {
    if (dos) {
      // wininit.ini holds short names, so they are expanded before the files are touched.
      op.from = LongPath(files_, op.from);
      if (!op.to.empty()) op.to = LongPath(files_, op.to);
    }
    ErrorCode e;
    if (op.to.empty()) {
      e = files_.FolderExists(op.from) ? files_.RemoveFolder(op.from) : files_.RemoveFile(op.from);
    } else {
      // The existing target is cleared to normal attributes so a read-only file can be removed.
      // The removal's result is ignored, and the move's result decides success.
      if (files_.FileExists(op.to) && op.replace) {
        files_.SetAttributes(op.to, attr::kNormal);
        files_.RemoveFile(op.to);
      }
      e = files_.MoveFileTo(op.from, op.to);
    }
    if (e) failed.push_back(op);
  }
  // The list is emptied even when some operations failed.
  if (system_.Profile().NtFamily()) {
    registry_.DeleteValue(RegRoot::LocalMachine, kSessionManagerKey, kPendingRenamesValue, RegView::Default);
  } else if (files_.FileExists(Wininit())) {
    const std::string bak = system_.WindowsFolder() + "\\WININIT.BAK";
    // The old backup is removed first so the rename of wininit.ini to WININIT.BAK can succeed.
    files_.RemoveFile(bak);
    files_.MoveFileTo(Wininit(), bak);
  }
  return failed;
}

}  // namespace qv::platform::sim
