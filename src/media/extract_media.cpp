#include "media/extract_media.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/text.h"
#include "common/win_path.h"
#include "media/cache_folders.h"
#include "media/seven_zip_wrap.h"
#include "services/copy_pipeline.h"

namespace qv::media {
namespace {

using platform::kSuccess;

int64_t PercentOf(int64_t done, int64_t total) {
  if (total <= 0) return 100;
  return std::clamp<int64_t>(done * 100 / total + 1, 0, 100);
}

}  // namespace

void ExtractMediaThread::Execute(script::WorkerContext& context) {
  const std::string baseName = winpath::BaseName(job_.archive);
  const std::string extracted = job_.tempFolder + baseName;
  succeeded_ = !baseName.empty() && StaysInside(baseName) && Extract(context, baseName);
  if (succeeded_ && !job_.copyWebLock.empty())
    CopyToCacheFolder(files_, job_.archive,
                      winpath::IncludeTrailingBackslash(job_.copyWebLock) + winpath::ExtractFileName(job_.archive),
                      job_.compress);
  succeeded_ = succeeded_ && PlaceMappedFiles(baseName) && !context.StopRequested();
  // What the map did not place keeps its place below the block's folder; the folders
  // the map emptied are not carried along.
  if (succeeded_) RemoveEmptyFolders(files_, extracted);
  if (succeeded_ && files_.FolderExists(extracted))
    succeeded_ = MoveTree(files_, extracted, job_.blockFolder + baseName, true, job_.compress);
  // The download is only given up once its block is safely in the cache: a failed
  // placement can still be extracted again from it.
  if (succeeded_ && job_.downloaded) files_.RemoveFile(job_.archive);
  files_.RemoveFolder(winpath::ExcludeTrailingBackslash(job_.tempFolder));
}

bool ExtractMediaThread::Extract(script::WorkerContext& context, const std::string& baseName) {
  // Whatever an earlier, broken extraction left would be taken for part of this archive.
  const std::string extracted = job_.tempFolder + baseName;
  if (files_.FolderExists(extracted)) files_.DeleteTree(extracted, true);

  // The archive's names are data: every one must stay inside the extraction folder.
  std::vector<std::string> names;
  if (!ListArchive(*component_, job_.archive, job_.password, archiveError_, names)) return false;
  for (const auto& name : names)
    if (!StaysInside(name)) {
      archiveError_ = "The archive holds a name outside its folder: " + name;
      return false;
    }

  const ExtractProgress progress = [&](const std::string& fileName, int64_t done, int64_t total) {
    const int64_t percent = PercentOf(done, total);
    context.Report(job_.progressPrefix + "\r" + fileName + ", " + std::to_string(percent) + job_.percentText, 0, 100,
                   percent);
    return !context.StopRequested();
  };
  return ExtractArchive(*component_, job_.archive, job_.password, job_.tempFolder, progress, std::nullopt,
                        archiveError_, false, false);
}

bool ExtractMediaThread::PlaceMappedFiles(const std::string& baseName) {
  const auto& map = job_.extractionMap;
  // Extracted files already moved, lower-cased, with the place they went to.
  std::map<std::string, std::string> moved;
  // Destination folders made ready, lower-cased.
  std::set<std::string> preparedFolders;
  // The moves are renames within the volume, several at once where the system gains by
  // it; one that failed is tried again over a file in its way.
  services::CopyPipeline pipeline(files_, threads_, files_.ParallelCopies(), false);
  auto takeMoves = [&](bool all) {
    while (auto done = pipeline.Next(all || pipeline.Full()))
      if (done->error != kSuccess && PlaceReplacing(files_, done->source, done->target, true) != kSuccess) return false;
    return true;
  };
  for (size_t i = 0; i + 2 < map.size(); i += 3) {
    if (!text::EqualsNoCase(map[i], baseName)) continue;
    const std::string& inside = map[i + 1];
    const std::string& destination = map[i + 2];
    // The map is data too: nothing it names may lie outside the cache.
    if (inside.empty() || !StaysInside(inside) || !StaysInside(destination)) return false;
    const std::string from = job_.tempFolder + baseName + "\\" + inside;
    const std::string folder = destination.empty() ? std::string() : winpath::IncludeTrailingBackslash(destination);
    const std::string to = job_.cacheRoot + folder + winpath::ExtractFileName(inside);
    const auto earlier = moved.find(text::LowerCase(from));
    if (earlier != moved.end() && text::EqualsNoCase(earlier->second, to)) continue;
    // Each destination folder is made (and given its compression) once.
    const std::string toFolder = winpath::ExtractFilePath(to);
    if (preparedFolders.insert(text::LowerCase(toFolder)).second &&
        !CreateCacheFolder(files_, toFolder, job_.compress))
      return false;
    if (earlier != moved.end()) {
      // A second place for a file: copied from its first once that move is done.
      if (!takeMoves(true) || PlaceReplacing(files_, earlier->second, to, false) != kSuccess) return false;
      continue;
    }
    pipeline.Start({from, to, 0, true});
    moved.emplace(text::LowerCase(from), to);
    if (!takeMoves(false)) return false;
  }
  return takeMoves(true);
}

}  // namespace qv::media
