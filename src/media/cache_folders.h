#pragma once
// The installation cache's folder steps that the media fetch and its workers share:
// folders made with the cache's compression, whole trees moved into the cache, single
// files copied beside it (COPYWEBLOCK), and the test that a name from the setup's data
// stays inside the folder it is put below.
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace qv::media {

// Creates the folder with its missing parents, then sets it compressed or not
// (KORV_COMPRESS_INSTALLER_CACHE); a failing compression is ignored. False when the
// folder does not exist afterwards.
bool CreateCacheFolder(platform::FileSystem& files, const std::string& folder, bool compress);

// Moves (or copies) every file below `source` to the same place below `target`,
// creating the folders (compressed per `compress`) and replacing an existing target file
// whatever its attributes. Stops with false at the first file that cannot be placed.
// After a complete move the source folder is emptied and removed.
bool MoveTree(platform::FileSystem& files, const std::string& source, const std::string& target, bool move,
              bool compress);

// Moves (or copies) one file to `target`. A file in the way (rarely there: the cache's
// folders are usually new) is cleared of its attributes and deleted, and the move tried
// again; not looking for it first saves a look-up per file.
platform::ErrorCode PlaceReplacing(platform::FileSystem& files, const std::string& source, const std::string& target,
                                   bool move);

// COPYWEBLOCK: copies `source` over `target` when the target has a drive and the two
// differ in size (a missing file counts as 0 bytes), once the target's folder exists
// (created with the cache's compression). Failures are ignored.
void CopyToCacheFolder(platform::FileSystem& files, const std::string& source, const std::string& target,
                       bool compress);

// Removes the folder when nothing but empty folders lies below it, and those empty
// folders in any case; files stay where they are.
void RemoveEmptyFolders(platform::FileSystem& files, const std::string& folder);

// A relative path from the setup's data (an extraction map entry, an archive's entry
// name) that stays below the folder it is appended to: not rooted, no drive or share,
// no "." or ".." component, no empty component inside.
bool StaysInside(std::string_view relative);

}  // namespace qv::media
