#pragma once
// The extraction map's placements of one archive: every file the map names moved (or, for
// a second place, copied) from the extraction folder into the installation cache. A mapped
// file is moved as soon as the extraction has finished it, several moves at once where
// the file system gains by it, so that the moves overlap the rest of the extraction.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/threads.h"
#include "services/copy_pipeline.h"

namespace qv::media {

struct ExtractMediaJob;

class MapPlacement {
 public:
  MapPlacement(platform::FileSystem& files, platform::Threads& threads, const ExtractMediaJob& job,
               const std::string& baseName);

  // The archive's entry `name` (as the archive names it) is extracted whole.
  void Extracted(const std::string& name);
  // Every placement of the map, once the whole archive is extracted; false at the first
  // that cannot be made (or an entry that would lead out of the cache).
  bool Finish();
  // The extraction did not succeed: what was moved into the cache goes again, so that no
  // part of an archive passes for the block.
  void Undo();

 private:
  // The map entry's paths; false when its names would lead out of their folders.
  bool Paths(size_t entry, std::string& from, std::string& to) const;
  bool Prepare(const std::string& to);
  bool Take(bool all);

  platform::FileSystem& files_;
  const ExtractMediaJob& job_;
  const std::string baseName_;
  services::CopyPipeline pipeline_;
  std::map<std::string, size_t> firstEntry_;  // lower-cased source -> its first map entry
  std::map<std::string, std::string> moved_;  // lower-cased source -> where it went
  std::set<std::string> preparedFolders_;     // lower-cased
  std::vector<std::string> placed_;           // every target, for Undo
  bool failed_ = false;
};

}  // namespace qv::media
