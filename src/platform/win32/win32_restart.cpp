#include "platform/win32/win32_restart.h"

#include <windows.h>

#include "common/win_path.h"
#include "platform/win32/win32_arguments.h"
#include "platform/win32/win32_privileges.h"

namespace qv::platform::win32 {
namespace {

bool NtFamily() { return (GetVersion() & 0x80000000u) == 0; }

std::string WininitPath() {
  char windows[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
  return winpath::IncludeTrailingBackslash(std::string(windows, n < MAX_PATH ? n : 0)) + "WININIT.INI";
}

}  // namespace

ErrorCode Win32Restart::AddToWininit(PendingFileOperation op) {
  // DOS carries these out before Windows starts, so only short names will do.
  std::string from = files_.ShortPathName(op.from);
  if (from.empty()) return GetLastError() ? GetLastError() : kErrorFileNotFound;
  op.from = from;
  if (!op.to.empty()) {
    std::string to = files_.ShortPathName(op.to);
    if (to.empty()) {
      // A target that does not exist yet: the short form of its folder and its name.
      std::string folder = files_.ShortPathName(winpath::ExtractFilePath(files_.FullPath(op.to)));
      if (folder.empty()) return kErrorPathNotFound;
      to = winpath::Combine(folder, winpath::ExtractFileName(op.to));
    }
    op.to = to;
  }
  std::string ini;
  const std::string path = WininitPath();
  if (files_.FileExists(path)) {
    if (ErrorCode e = files_.ReadWholeFile(path, ini)) return e;
  }
  return files_.WriteWholeFile(path, AppendWininitRename(ini, op));
}

ErrorCode Win32Restart::MoveAtRestart(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || HasEmbeddedZero(from) || HasEmbeddedZero(to)) return kErrorInvalidParameter;
  if (!NtFamily()) return AddToWininit({from, to, true});
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)
             ? kSuccess
             : GetLastError();
}

ErrorCode Win32Restart::DeleteAtRestart(const std::string& path) {
  if (path.empty() || HasEmbeddedZero(path)) return kErrorInvalidParameter;
  if (!NtFamily()) return AddToWininit({path, {}, false});
  return MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? kSuccess : GetLastError();
}

ErrorCode Win32Restart::PendingOperations(std::vector<PendingFileOperation>& operations) {
  operations.clear();
  if (!NtFamily()) {
    std::string ini;
    if (files_.FileExists(WininitPath())) {
      if (ErrorCode e = files_.ReadWholeFile(WininitPath(), ini)) return e;
    }
    operations = ParseWininitRenames(ini);
    return kSuccess;
  }
  RegValue value;
  ErrorCode e = registry_.ReadValue(RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                                    "PendingFileRenameOperations", value, RegView::Default);
  if (e == kErrorFileNotFound) return kSuccess;
  if (e) return e;
  operations = ParsePendingRenames(value.data);
  return kSuccess;
}

ErrorCode Win32Restart::RequestRestart() {
  // Without the privilege ExitWindowsEx itself says so.
  if (NtFamily()) EnablePrivilege("SeShutdownPrivilege");
  constexpr DWORD kReason = SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION |
                            SHTDN_REASON_FLAG_PLANNED;
  return ExitWindowsEx(EWX_REBOOT, kReason) ? kSuccess : GetLastError();
}

}  // namespace qv::platform::win32
