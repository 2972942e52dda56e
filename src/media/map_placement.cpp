/*
 * Places one archive's mapped files into the cache while the extraction still runs. The
 * constructor indexes this archive's valid map entries by lower-cased extracted path. Extracted
 * starts a pipelined move for each finished entry. Finish makes the remaining placements and the
 * second destinations, then waits for everything. Take collects the pipeline's outcomes and
 * retries failed moves with PlaceReplacing. failed_ is shared by all of them and stops further
 * work. Undo deletes every recorded target.
 */
#include "media/map_placement.h"

#include <algorithm>

#include "common/text.h"
#include "common/win_path.h"
#include "media/cache_folders.h"
#include "media/extract_media.h"

namespace qv::media {

using platform::kSuccess;

MapPlacement::MapPlacement(platform::FileSystem& files, platform::Threads& threads, const ExtractMediaJob& job,
                           const std::string& baseName)
    : files_(files), job_(job), baseName_(baseName), pipeline_(files, threads, files.ParallelCopies(), false) {
  const auto& map = job_.extractionMap;
  // The map is read in whole triples; a trailing partial triple is ignored.
  for (size_t i = 0; i + 2 < map.size(); i += 3) {
    std::string from, to;
    // emplace keeps the first entry for a source that the map names twice; Finish handles the
    // later ones.
    if (text::EqualsNoCase(map[i], baseName_) && Paths(i, from, to)) firstEntry_.emplace(text::LowerCase(from), i);
  }
}

bool MapPlacement::Paths(size_t entry, std::string& from, std::string& to) const {
  const auto& map = job_.extractionMap;
  const std::string& inside = map[entry + 1];
  const std::string& destination = map[entry + 2];
  // The map is data too: nothing it names may lie outside the cache.
  if (inside.empty() || !StaysInside(inside) || !StaysInside(destination)) return false;
  from = job_.tempFolder + baseName_ + "\\" + inside;
  // An empty destination means the cache root itself. Destination "Data" with inside "x\y.dll"
  // gives cacheRoot + "Data\y.dll".
  const std::string folder = destination.empty() ? std::string() : winpath::IncludeTrailingBackslash(destination);
  to = job_.cacheRoot + folder + winpath::ExtractFileName(inside);
  return true;
}

// Each destination folder is made (and given its compression) once.
bool MapPlacement::Prepare(const std::string& to) {
  const std::string folder = winpath::ExtractFilePath(to);
  // When the folder was already in the set, insert's second is false and no creation is tried.
  return !preparedFolders_.insert(text::LowerCase(folder)).second || CreateCacheFolder(files_, folder, job_.compress);
}

// The outcomes of the moves, in order: one that failed is tried again over a file in its
// way.
bool MapPlacement::Take(bool all) {
  // Next is asked to wait when every outcome is wanted or when the pipeline is full.
  while (auto done = pipeline_.Next(all || pipeline_.Full()))
    if (done->error != kSuccess && PlaceReplacing(files_, done->source, done->target, true) != kSuccess) failed_ = true;
  return !failed_;
}

void MapPlacement::Extracted(const std::string& name) {
  std::string relative = name;
  // Slashes become backslashes so the key matches the backslash-built paths from Paths, which
  // begin with the base-name folder.
  std::replace(relative.begin(), relative.end(), '/', '\\');
  const std::string key = text::LowerCase(job_.tempFolder + relative);
  const auto first = firstEntry_.find(key);
  // Repeated reports of the same entry, and unmapped entries, are ignored.
  if (failed_ || first == firstEntry_.end() || moved_.count(key)) return;
  std::string from, to;
  // The result is not checked because only entries that passed Paths were indexed.
  Paths(first->second, from, to);
  if (!Prepare(to)) {
    failed_ = true;
    return;
  }
  pipeline_.Start({from, to, 0, true});
  moved_.emplace(key, to);
  placed_.push_back(to);
  // Outcomes are collected without waiting unless the pipeline is full.
  Take(false);
}

bool MapPlacement::Finish() {
  const auto& map = job_.extractionMap;
  for (size_t i = 0; !failed_ && i + 2 < map.size(); i += 3) {
    if (!text::EqualsNoCase(map[i], baseName_)) continue;
    std::string from, to;
    // Any entry that would lead out of the cache fails the whole placement.
    if (!Paths(i, from, to)) return false;
    const auto earlier = moved_.find(text::LowerCase(from));
    // The same source already sent to this target by Extracted is skipped.
    if (earlier != moved_.end() && text::EqualsNoCase(earlier->second, to)) continue;
    if (!Prepare(to)) return false;
    placed_.push_back(to);
    // The source was already moved elsewhere, so it is copied from that first place.
    if (earlier != moved_.end()) {
      // A second place for a file: copied from its first once that move is done.
      if (!Take(true) || PlaceReplacing(files_, earlier->second, to, false) != kSuccess) return false;
      continue;
    }
    pipeline_.Start({from, to, 0, true});
    moved_.emplace(text::LowerCase(from), to);
    Take(false);
  }
  return Take(true);
}

void MapPlacement::Undo() {
  pipeline_.Stop();
  // Remaining outcomes are drained, so no move lands after its target is deleted.
  while (pipeline_.Next(true)) {
  }
  for (const std::string& target : placed_) {
    files_.SetAttributes(target, platform::attr::kNormal);
    files_.RemoveFile(target);
  }
}

}  // namespace qv::media
