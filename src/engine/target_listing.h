#pragma once
// The names already in each destination folder of one command, each folder read once.
// Looking up a name that is not there costs a scan of its folder (a case-insensitive
// file system searches for another spelling), so a look-up per file made a copy into a
// folder of many files several times slower than the copy itself.
#include <map>
#include <set>
#include <string>

#include "platform/file_system.h"

namespace qv::engine {

class TargetListing {
 public:
  explicit TargetListing(platform::FileSystem& files) : files_(files) {}

  // True only when the folder, as read, has no file of the path's name. Where ASCII
  // upper case cannot settle the spelling (a short-name alias, trailing dots or spaces,
  // characters beyond ASCII in the name or in the folder) nothing is called absent: the
  // caller looks the target up itself.
  bool Absent(const std::string& path);
  // A file this command placed is there from now on.
  void Placed(const std::string& path);

 private:
  struct Folder {
    std::set<std::string> names;  // upper case
    bool plain = true;            // every name is ASCII
  };
  Folder& Read(const std::string& path);

  platform::FileSystem& files_;
  std::map<std::string, Folder> folders_;
};

}  // namespace qv::engine
