/*
 * Builds and fills the installation cache's folders: it creates folders with a compression flag,
 * places whole trees or single files, makes a size-checked copy, prunes empty folders and checks
 * that a relative name stays inside its folder. MoveTree removes trailing backslashes and hands
 * the work to PlaceTree. PlaceTree walks the source recursively, creates each missing target
 * folder through CreateCacheFolder and gives each file to PlaceReplacing. The source is deleted
 * only after the whole walk has succeeded. Both folder walks skip reparse-point folders.
 * StaysInside works on the string alone.
 */
#include "media/cache_folders.h"

#include <vector>

#include "common/win_path.h"

namespace qv::media {

using platform::attr::kDirectory;
using platform::attr::kNormal;
using platform::attr::kReparsePoint;
using platform::kSuccess;

bool CreateCacheFolder(platform::FileSystem& files, const std::string& folder, bool compress) {
  const std::string path = winpath::ExcludeTrailingBackslash(folder);
  files.CreateFolderTree(path);
  // CreateFolderTree's result is not looked at, so a folder that already existed passes this check
  // just as a new one does.
  if (!files.FolderExists(path)) return false;
  files.SetCompression(path, compress);
  return true;
}

namespace {

bool PlaceTree(platform::FileSystem& files, const std::string& source, const std::string& target, bool move,
               bool compress) {
  std::vector<platform::DirEntry> entries;
  // A source folder that cannot be listed fails the whole tree, even when it is only a sub-folder.
  if (files.ListFolder(source, entries) != kSuccess) return false;
  // An existing target folder is not passed to CreateCacheFolder, so its compression setting stays
  // as it was.
  if (!files.FolderExists(target) && !CreateCacheFolder(files, target, compress)) return false;
  for (const auto& entry : entries) {
    const std::string from = winpath::Combine(source, entry.name);
    const std::string to = winpath::Combine(target, entry.name);
    if (entry.attributes & kDirectory) {
      // A junction is not part of the tree; what it points at stays where it is.
      if (entry.attributes & kReparsePoint) continue;
      // A failing sub-tree ends the walk at once; files already placed stay in the target.
      if (!PlaceTree(files, from, to, move, compress)) return false;
      continue;
    }
    if (PlaceReplacing(files, from, to, move) != kSuccess) return false;
  }
  return true;
}

}  // namespace

platform::ErrorCode PlaceReplacing(platform::FileSystem& files, const std::string& source, const std::string& target,
                                   bool move) {
  // Wrapped in a lambda so that exactly the same move or copy can be repeated after the obstacle
  // is cleared.
  auto place = [&] { return move ? files.MoveFileTo(source, target) : files.CopyFileTo(source, target, true); };
  platform::ErrorCode e = place();
  // The first error is returned unchanged when no file sits at the target, because clearing could
  // not help then.
  if (e == kSuccess || !files.FileExists(target)) return e;
  // Attributes are reset first so that a read-only target can be deleted.
  files.SetAttributes(target, kNormal);
  // The removal's result is ignored; if the file is still there, the second attempt reports the
  // error.
  files.RemoveFile(target);
  return place();
}

bool MoveTree(platform::FileSystem& files, const std::string& source, const std::string& target, bool move,
              bool compress) {
  const std::string from = winpath::ExcludeTrailingBackslash(source);
  if (!PlaceTree(files, from, winpath::ExcludeTrailingBackslash(target), move, compress)) return false;
  // Runs only after every file was placed, so a failed move keeps the unplaced files in the
  // source.
  if (move) files.DeleteTree(from, true);
  return true;
}

void CopyToCacheFolder(platform::FileSystem& files, const std::string& source, const std::string& target,
                       bool compress) {
  // Only a target of the form "X:..." goes on; "Relative\setup.exe" stops here because its second
  // character is not a colon.
  if (target.size() < 2 || target[1] != ':') return;
  uint64_t sourceSize = 0, targetSize = 0;
  files.FileSize(source, sourceSize);
  if (files.FileSize(target, targetSize) != kSuccess) targetSize = 0;
  // Equal sizes count as the same file: a 5-byte source over a 5-byte target is not copied, even
  // when the bytes differ.
  if (sourceSize == targetSize) return;
  const std::string folder = winpath::ExtractFilePath(target);
  if (!CreateCacheFolder(files, folder, compress)) return;
  // Clearing attributes lets a read-only copy be overwritten.
  if (files.FileExists(target)) files.SetAttributes(target, kNormal);
  files.CopyFileTo(source, target, true);
}

void RemoveEmptyFolders(platform::FileSystem& files, const std::string& folder) {
  const std::string path = winpath::ExcludeTrailingBackslash(folder);
  std::vector<platform::DirEntry> entries;
  if (files.ListFolder(path, entries) != kSuccess) return;
  // Sub-folders are emptied and removed first, so the parent may be empty by the time its own
  // removal is tried.
  for (const auto& entry : entries)
    if ((entry.attributes & kDirectory) && !(entry.attributes & kReparsePoint))
      RemoveEmptyFolders(files, winpath::Combine(path, entry.name));
  files.RemoveFolder(path);  // only goes when empty
}

bool StaysInside(std::string_view relative) {
  // An empty name is the folder itself.
  if (relative.empty()) return true;
  if (relative[0] == '\\' || relative[0] == '/') return false;
  // Any colon that IsDelimiter accepts refuses the name, so both "C:\Evil\x.txt" and "C:evil.txt"
  // fail here.
  for (size_t i = 0; i < relative.size(); ++i)
    if (relative[i] == ':' && winpath::IsDelimiter(relative, i)) return false;
  // Components between backslashes (or slashes, which the system reads alike); a trailing
  // separator ends a folder name.
  std::string_view rest = relative;
  while (!rest.empty()) {
    size_t end = 0;
    while (end < rest.size() && !((rest[end] == '\\' && winpath::IsDelimiter(rest, end)) || rest[end] == '/')) ++end;
    const std::string_view part = rest.substr(0, end);
    // An empty component comes from doubled separators, as in "a\\b".
    if (part.empty() || part == "." || part == "..") return false;
    // The system drops trailing dots and blanks: "..." or ".. " names the parent too.
    if (part.find_first_not_of(". ") == std::string_view::npos) return false;
    // The last component has no separator after it. A trailing separator leaves rest empty, so the
    // loop ends without testing an empty part.
    if (end == rest.size()) break;
    rest.remove_prefix(end + 1);
  }
  return true;
}

}  // namespace qv::media
