/*
 * Answers whether a file is absent from its folder using a listing cached per upper-cased folder
 * path, read with a single "*" search on first use. Placed adds names as the command writes them,
 * so later look-ups stay correct without reading the folder again.
 */
#include "engine/target_listing.h"

#include <vector>

#include "common/text.h"
#include "common/win_path.h"

namespace qv::engine {

namespace {

// Any byte of 0x80 or above, or a '?', makes a name not plain; such a name cannot be compared by
// ASCII upper case alone.
bool Plain(const std::string& name) {
  for (unsigned char c : name)
    if (c >= 0x80 || c == '?') return false;
  return true;
}

}  // namespace

bool TargetListing::Absent(const std::string& path) {
  const std::string name = winpath::ExtractFileName(path);
  // For these names the answer is false, never absent, so the caller checks the disk itself.
  if (name.empty() || name.back() == '.' || name.back() == ' ' || name.find('~') != std::string::npos || !Plain(name))
    return false;
  const Folder& folder = Read(winpath::ExtractFilePath(path));
  // A single name in the folder that is not plain makes every look-up in that folder answer false.
  return folder.plain && !folder.names.count(text::UpperCase(name));
}

void TargetListing::Placed(const std::string& path) {
  Read(winpath::ExtractFilePath(path)).names.insert(text::UpperCase(winpath::ExtractFileName(path)));
}

// Entries are keyed by the upper-cased path, so different spellings of the same folder share one
// listing.
TargetListing::Folder& TargetListing::Read(const std::string& path) {
  const std::string key = text::UpperCase(path);
  auto it = folders_.find(key);
  if (it != folders_.end()) return it->second;
  Folder& folder = folders_[key];
  std::vector<platform::DirEntry> found;
  files_.FindFiles(winpath::IncludeTrailingBackslash(path) + "*", found);
  for (const auto& e : found) {
    folder.plain = folder.plain && Plain(e.name);
    folder.names.insert(text::UpperCase(e.name));
  }
  return folder;
}

}  // namespace qv::engine
