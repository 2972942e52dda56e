#include "ui/folder_views.h"

#include <algorithm>

#include "common/text.h"
#include "common/win_path.h"

namespace qv::ui {
namespace {

std::vector<std::string> Split(const std::string& s, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = s.find(separator, from)) != std::string::npos; from = at + 1) parts.push_back(s.substr(from, at - from));
  parts.push_back(s.substr(from));
  return parts;
}

bool IsFolder(const platform::DirEntry& e) { return (e.attributes & platform::attr::kDirectory) != 0; }

bool NameBefore(const std::string& a, const std::string& b) { return text::UpperCase(a) < text::UpperCase(b); }

std::vector<std::string> SortedNames(const std::vector<platform::DirEntry>& entries, bool folders) {
  std::vector<std::string> names;
  for (const auto& e : entries)
    if (IsFolder(e) == folders) names.push_back(e.name);
  std::sort(names.begin(), names.end(), NameBefore);
  return names;
}

}  // namespace

std::vector<std::string> DriveItems(platform::Platform& machine) {
  std::vector<std::string> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const uint32_t type = machine.Os().DriveType(std::string(1, letter) + ":\\");
    if (type == platform::drive_type::kUnknown || type == platform::drive_type::kNoRootFolder) continue;
    drives.push_back(std::string(1, char(letter - 'A' + 'a')) + ":");
  }
  return drives;
}

FolderListing FolderChain(platform::FileSystem& files, const std::string& folder) {
  FolderListing chain;
  const std::string path = winpath::ExcludeTrailingBackslash(folder);
  if (path.size() < 2 || path[1] != ':') return chain;
  // The path's parts: the drive's root, then each folder.
  std::vector<std::string> parts = Split(path.substr(2), '\\');
  parts.erase(std::remove(parts.begin(), parts.end(), std::string()), parts.end());
  std::string walked = path.substr(0, 2) + "\\";
  chain.items.push_back(walked);
  chain.paths.push_back(walked);
  std::string indent = "  ";
  for (const std::string& part : parts) {
    walked = winpath::IncludeTrailingBackslash(walked) + part;
    chain.items.push_back(indent + part);
    chain.paths.push_back(walked);
    indent += "  ";
  }
  chain.selected = int(chain.items.size()) - 1;
  std::vector<platform::DirEntry> entries;
  if (files.ListFolder(chain.paths.back(), entries) == platform::kSuccess)
    for (const std::string& name : SortedNames(entries, true)) {
      chain.items.push_back(indent + name);
      chain.paths.push_back(winpath::IncludeTrailingBackslash(chain.paths[size_t(chain.selected)]) + name);
    }
  return chain;
}

std::vector<std::string> FilesMatching(platform::FileSystem& files, const std::string& folder,
                                       const std::string& masks) {
  std::vector<std::string> names;
  const std::string base = winpath::IncludeTrailingBackslash(folder);
  for (std::string mask : Split(masks.empty() ? std::string("*.*") : masks, ';')) {
    mask = std::string(text::Trim(mask));
    if (mask.empty()) continue;
    std::vector<platform::DirEntry> entries;
    if (files.FindFiles(base + mask, entries) != platform::kSuccess) continue;
    for (const std::string& name : SortedNames(entries, false))
      if (std::none_of(names.begin(), names.end(), [&](const auto& n) { return text::EqualsNoCase(n, name); }))
        names.push_back(name);
  }
  std::sort(names.begin(), names.end(), NameBefore);
  return names;
}

FolderListing FolderContents(platform::FileSystem& files, const std::string& folder) {
  FolderListing contents;
  std::vector<platform::DirEntry> entries;
  if (folder.empty() || files.ListFolder(folder, entries) != platform::kSuccess) return contents;
  const std::string base = winpath::IncludeTrailingBackslash(folder);
  for (bool folders : {true, false})
    for (const std::string& name : SortedNames(entries, folders)) {
      contents.items.push_back(name);
      contents.paths.push_back(base + name);
    }
  return contents;
}

Filters ParseFilter(const std::string& filter) {
  Filters f;
  const std::vector<std::string> parts = Split(filter, '|');
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    f.descriptions.push_back(parts[i]);
    f.masks.push_back(parts[i + 1]);
  }
  return f;
}

}  // namespace qv::ui
