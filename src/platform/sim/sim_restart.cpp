#include "platform/sim/sim_restart.h"

#include "common/text.h"
#include "common/win_path.h"
#include "platform/sim/as_system.h"
#include "platform/sim/sim_file_system.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_system.h"

namespace qv::platform::sim {
namespace {

constexpr const char* kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kPendingValue = "PendingFileRenameOperations";

// The long path of a path given by short names, as DOS finds the entries; the path as
// given where an entry is missing.
std::string LongPath(SimFileSystem& files, const std::string& path) {
  std::vector<std::string> parts = winpath::Components(path);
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
    current = next;
  }
  return current;
}

}  // namespace

SimRestart::SimRestart(SimFileSystem& files, SimRegistry& registry, SimSystem& system)
    : files_(files), registry_(registry), system_(system) {}

std::string SimRestart::WininitPath() const { return system_.WindowsFolder() + "\\WININIT.INI"; }

ErrorCode SimRestart::Schedule(PendingFileOperation op) {
  std::lock_guard lock(mutex_);
  if (!system_.Profile().NtFamily()) {
    // DOS carries these out before Windows starts: short names only, so the file must
    // be there. NT looks for it only when it restarts.
    if (!files_.FileExists(op.from) && !files_.FolderExists(op.from)) return kErrorFileNotFound;
    op.from = files_.ShortPathName(op.from);
    if (!op.to.empty()) {
      std::string shortTo = files_.ShortPathName(op.to);
      if (shortTo.empty()) {
        std::string folder = files_.ShortPathName(winpath::ExtractFilePath(files_.FullPath(op.to)));
        if (folder.empty()) return kErrorPathNotFound;
        shortTo = winpath::Combine(folder, winpath::ExtractFileName(op.to));
      }
      op.to = shortTo;
    }
    std::string ini;
    const std::string path = WininitPath();
    if (files_.FileExists(path)) {
      if (ErrorCode e = files_.ReadWholeFile(path, ini)) return e;
    }
    return files_.WriteWholeFile(path, AppendWininitRename(ini, op));
  }
  op.from = files_.FullPath(op.from);
  if (!op.to.empty()) op.to = files_.FullPath(op.to);
  RegValue value;
  std::string data;
  if (registry_.ReadValue(RegRoot::LocalMachine, kSessionManager, kPendingValue, value, RegView::Default) == kSuccess)
    data = value.data;
  ErrorCode e = registry_.CreateKey(RegRoot::LocalMachine, kSessionManager, RegView::Default);
  if (e) return e;
  RegValue updated;
  updated.type = regtype::kMultiSz;
  updated.data = AppendPendingRename(data, op);
  return registry_.WriteValue(RegRoot::LocalMachine, kSessionManager, kPendingValue, updated, RegView::Default);
}

ErrorCode SimRestart::MoveAtRestart(const std::string& from, const std::string& to) {
  return Schedule({from, to, true});
}

ErrorCode SimRestart::DeleteAtRestart(const std::string& path) { return Schedule({path, {}, false}); }

ErrorCode SimRestart::PendingOperations(std::vector<PendingFileOperation>& operations) {
  operations.clear();
  if (!system_.Profile().NtFamily()) {
    std::string ini;
    if (files_.FileExists(WininitPath())) {
      if (ErrorCode e = files_.ReadWholeFile(WininitPath(), ini)) return e;
    }
    operations = ParseWininitRenames(ini);
    return kSuccess;
  }
  RegValue value;
  ErrorCode e = registry_.ReadValue(RegRoot::LocalMachine, kSessionManager, kPendingValue, value, RegView::Default);
  if (e == kErrorFileNotFound) return kSuccess;
  if (e) return e;
  operations = ParsePendingRenames(value.data);
  return kSuccess;
}

ErrorCode SimRestart::RequestRestart() {
  const OsProfile p = system_.Profile();
  std::lock_guard lock(mutex_);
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
  PendingOperations(pending);
  // The system itself acts while it starts: the user's rights do not apply.
  AsSystem systemFiles(files_);
  AsSystem systemRegistry(registry_);
  const bool dos = !system_.Profile().NtFamily();
  for (auto op : pending) {
    if (dos) {
      op.from = LongPath(files_, op.from);
      if (!op.to.empty()) op.to = LongPath(files_, op.to);
    }
    ErrorCode e;
    if (op.to.empty()) {
      e = files_.FolderExists(op.from) ? files_.RemoveFolder(op.from) : files_.RemoveFile(op.from);
    } else {
      if (files_.FileExists(op.to) && op.replace) {
        files_.SetAttributes(op.to, attr::kNormal);
        files_.RemoveFile(op.to);
      }
      e = files_.MoveFileTo(op.from, op.to);
    }
    if (e) failed.push_back(op);
  }
  if (system_.Profile().NtFamily()) {
    registry_.DeleteValue(RegRoot::LocalMachine, kSessionManager, kPendingValue, RegView::Default);
  } else if (files_.FileExists(WininitPath())) {
    const std::string bak = system_.WindowsFolder() + "\\WININIT.BAK";
    files_.RemoveFile(bak);
    files_.MoveFileTo(WininitPath(), bak);
  }
  return failed;
}

}  // namespace qv::platform::sim
