#pragma once
// The files a folder and a file mask name, as Copy/Move Local Files, Delete Files and the
// spool weights see them: when recursing, each subfolder first (in the order the system
// lists them) with the same mask, then the matching files of the folder itself. Folders
// are never listed.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace qv::engine {

struct EnumeratedFile {
  std::string path;  // full path
  uint64_t size = 0;
};

std::vector<EnumeratedFile> EnumerateFiles(platform::FileSystem& files, const std::string& folder,
                                           const std::string& mask, bool recurse);

// The sum of the sizes of those files.
uint64_t EnumeratedSize(platform::FileSystem& files, const std::string& folder, const std::string& mask, bool recurse);

}  // namespace qv::engine
