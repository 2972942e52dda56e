/*
 * Schedules file moves and deletions for the next restart, and requests the restart. GetVersion
 * separates the two families. On NT, MoveFileExA records the operation itself; on the 9x family,
 * entries are added to wininit.ini in the Windows folder through files_. PendingOperations reads
 * back from whichever store the running family uses.
 */
#include "platform/win32/win32_restart.h"

#include <windows.h>

#include "platform/win32/win32_arguments.h"
#include "platform/win32/win32_privileges.h"

namespace qv::platform::win32 {
namespace {

// The high bit of GetVersion is set only on the 9x family.
bool NtFamily() { return (GetVersion() & 0x80000000u) == 0; }

std::string Wininit() {
  char windows[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
  // If the folder cannot be read (n is 0) or did not fit (n at least MAX_PATH), an empty folder is
  // passed to WininitPath.
  return WininitPath(std::string(windows, n < MAX_PATH ? n : 0));
}

}  // namespace

ErrorCode Win32Restart::MoveAtRestart(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || HasEmbeddedZero(from) || HasEmbeddedZero(to)) return kErrorInvalidParameter;
  if (!NtFamily()) return AddWininitRename(files_, Wininit(), {from, to, true});
  // Replacing an existing target is requested, so a move onto a file that is locked now takes
  // effect at restart.
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)
             ? kSuccess
             : GetLastError();
}

ErrorCode Win32Restart::DeleteAtRestart(const std::string& path) {
  if (path.empty() || HasEmbeddedZero(path)) return kErrorInvalidParameter;
  if (!NtFamily()) return AddWininitRename(files_, Wininit(), {path, {}, false});
  // A null target turns the delayed move into a delayed deletion.
  return MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? kSuccess : GetLastError();
}

ErrorCode Win32Restart::PendingOperations(std::vector<PendingFileOperation>& operations) {
  if (!NtFamily()) return ReadWininitRenames(files_, Wininit(), operations);
  return ReadPendingRenames(registry_, operations);
}

ErrorCode Win32Restart::RequestRestart() {
  // Without the privilege ExitWindowsEx itself says so.
  if (NtFamily()) EnablePrivilege("SeShutdownPrivilege");
  // The restart is recorded as a planned one, made for an installation.
  constexpr DWORD kReason = SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION |
                            SHTDN_REASON_FLAG_PLANNED;
  return ExitWindowsEx(EWX_REBOOT, kReason) ? kSuccess : GetLastError();
}

}  // namespace qv::platform::win32
