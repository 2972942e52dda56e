// Files that may be in use when the engine removes them.
#include "common/win_path.h"
#include "engine/reverse_actions.h"
#include "engine/uninstall_log.h"

namespace qv::engine {

FileRelease ReleaseFile(platform::Platform& machine, const std::string& path) {
  auto& files = machine.Files();
  // Only a file nobody holds open is deleted: a file another program opened with delete
  // sharing would otherwise stay, pending deletion, in the way of its replacement.
  const platform::ErrorCode exclusive = files.OpenExclusive(path);
  const bool free = exclusive == platform::kSuccess || exclusive == platform::kErrorAccessDenied ||
                    exclusive == platform::kErrorNotSupported;
  if (free) {
    files.SetAttributes(path, platform::attr::kNormal);
    if (files.RemoveFile(path) == platform::kSuccess || !files.FileExists(path)) return FileRelease::Gone;
  }
  if (!files.FileExists(path)) return FileRelease::Gone;
  // A program that runs from the file, or a loaded library, keeps it: under another name
  // it no longer stands in the way, and the system deletes it at the next start.
  std::string aside;
  for (unsigned n = 0;; ++n) {
    aside = path + "." + std::to_string(n);
    if (!files.FileExists(aside) && !files.FolderExists(aside)) break;
  }
  if (files.MoveFileTo(path, aside) != platform::kSuccess) return FileRelease::Locked;
  machine.Reboot().DeleteAtRestart(aside);
  return FileRelease::RenamedAside;
}

Tried DeleteAFile(NativeSteps& steps, const std::string& path) {
  auto& machine = steps.Machine();
  return TryCall(
      steps, path,
      [&]() -> platform::ErrorCode {
        if (!machine.Files().FileExists(path)) return platform::kSuccess;
        if (ReleaseFile(machine, path) != FileRelease::Locked) return platform::kSuccess;
        platform::ErrorCode e = machine.Reboot().DeleteAtRestart(path);
        if (e == platform::kSuccess) steps.SetRebootNeeded();
        return e;
      },
      [] { return false; });
}

}  // namespace qv::engine
