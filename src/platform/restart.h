#pragma once
// File operations the system carries out at its next start, and the request to restart.
// Windows NT keeps the pending operations in the PendingFileRenameOperations value of the
// Session Manager key (MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT); Windows 9x in the
// [rename] section of wininit.ini in the Windows folder, which holds short names only.
// Both kinds are behind this one interface, so the install engine places a locked file
// the same way on either family.
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/registry.h"

namespace qv::platform {

struct PendingFileOperation {
  std::string from{};
  std::string to{};  // empty: `from` is deleted
  bool replace = false;  // an existing `to` is replaced (NT only; 9x always replaces)

  bool operator==(const PendingFileOperation&) const = default;
};

class Restart {
 public:
  virtual ~Restart() = default;
  // At the next start, `from` is renamed to `to`, replacing a file of that name. On NT
  // only an administrator may schedule this.
  virtual ErrorCode MoveAtRestart(const std::string& from, const std::string& to) = 0;
  // At the next start the file (or an empty folder) is deleted.
  virtual ErrorCode DeleteAtRestart(const std::string& path) = 0;
  // The operations waiting for the next start, in the order they will run, with the
  // paths as the system keeps them (9x: short names).
  virtual ErrorCode PendingOperations(std::vector<PendingFileOperation>& operations) = 0;
  // Asks Windows to restart without forcing programs to close (enabling the shutdown
  // privilege on NT). The request returns at once; the system ends the processes later.
  virtual ErrorCode RequestRestart() = 0;
};

// The NT value's format, a multi-string of pairs: "\??\" + source, then "\??\" + target
// with "!" in front when an existing target is replaced, or an empty text for a delete.
std::vector<PendingFileOperation> ParsePendingRenames(std::string_view multiString);
std::string AppendPendingRename(std::string_view multiString, const PendingFileOperation& operation);

// wininit.ini's [rename] section: lines "target=source", "NUL=source" for a delete; the
// lines run from the top. Keys repeat ("NUL" for each delete), which the profile calls
// cannot write, so the section is edited as text.
std::vector<PendingFileOperation> ParseWininitRenames(std::string_view iniText);
std::string AppendWininitRename(std::string_view iniText, const PendingFileOperation& operation);

// Where each family keeps the pending operations, read and written the same way on every
// machine.
inline constexpr const char* kSessionManagerKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
inline constexpr const char* kPendingRenamesValue = "PendingFileRenameOperations";
// wininit.ini in the Windows folder.
std::string WininitPath(const std::string& windowsFolder);
// The operations of the Session Manager's value; none when the value is missing.
ErrorCode ReadPendingRenames(Registry& registry, std::vector<PendingFileOperation>& operations);
// The operations of wininit.ini's [rename] section; none when the file is missing.
ErrorCode ReadWininitRenames(FileSystem& files, const std::string& wininitPath,
                             std::vector<PendingFileOperation>& operations);
// Adds the operation to wininit.ini in short names, which is all DOS knows when it
// carries the operations out before Windows starts: the source must exist
// (kErrorFileNotFound), a target not there yet is the short form of its folder and its
// own name (kErrorPathNotFound without the folder).
ErrorCode AddWininitRename(FileSystem& files, const std::string& wininitPath, PendingFileOperation operation);

}  // namespace qv::platform
