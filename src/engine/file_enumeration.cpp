/*
 * Walks a folder tree through the platform file system to list the files that match a mask, and
 * sums their sizes. EnumerateFiles normalizes the folder and mask, then calls the recursive
 * walker, which appends full paths and sizes to one shared output vector. EnumeratedSize totals
 * that list.
 */
#include "engine/file_enumeration.h"

#include "common/win_path.h"

namespace qv::engine {

namespace {

bool IsFolder(const platform::DirEntry& entry) { return (entry.attributes & platform::attr::kDirectory) != 0; }

// Recursive, so that a subfolder's files come before the next subfolder's.
void Enumerate(platform::FileSystem& files, const std::string& folder, const std::string& mask, bool recurse,
               std::vector<EnumeratedFile>& out) {
  std::vector<platform::DirEntry> entries;
  if (recurse) {
    files.FindFiles(folder + "*.*", entries);
    // Copied because entries is filled again by the mask search below, while this loop still needs
    // the subfolder listing.
    const std::vector<platform::DirEntry> subfolders = entries;
    for (const platform::DirEntry& entry : subfolders)
      if (IsFolder(entry) && entry.name != "." && entry.name != "..")
        Enumerate(files, folder + entry.name + "\\", mask, recurse, out);
  }
  files.FindFiles(folder + mask, entries);
  for (const platform::DirEntry& entry : entries)
    if (!IsFolder(entry)) out.push_back({folder + entry.name, entry.size});
}

}  // namespace

std::vector<EnumeratedFile> EnumerateFiles(platform::FileSystem& files, const std::string& folder,
                                           const std::string& mask, bool recurse) {
  std::vector<EnumeratedFile> out;
  // An empty folder name yields an empty list without touching the file system.
  if (folder.empty()) return out;
  // The trailing backslash lets the walker append masks and names directly, and an empty mask
  // becomes *.*, so folder "C:\X" with mask "" first searches "C:\X\*.*".
  Enumerate(files, winpath::IncludeTrailingBackslash(folder), mask.empty() ? "*.*" : mask, recurse, out);
  return out;
}

uint64_t EnumeratedSize(platform::FileSystem& files, const std::string& folder, const std::string& mask, bool recurse) {
  uint64_t total = 0;
  for (const EnumeratedFile& file : EnumerateFiles(files, folder, mask, recurse)) total += file.size;
  return total;
}

}  // namespace qv::engine
