#include "media/extract_media.h"

#include <algorithm>

#include "common/text.h"
#include "common/win_path.h"
#include "media/cache_folders.h"
#include "media/map_placement.h"
#include "media/archive_calls.h"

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
  MapPlacement placement(files_, threads_, job_, baseName);
  succeeded_ = !baseName.empty() && StaysInside(baseName) && Extract(context, baseName, placement);
  if (succeeded_ && !job_.copyWebLock.empty())
    CopyToCacheFolder(files_, job_.archive,
                      winpath::IncludeTrailingBackslash(job_.copyWebLock) + winpath::ExtractFileName(job_.archive),
                      job_.compress);
  succeeded_ = succeeded_ && placement.Finish() && !context.StopRequested();
  // What the map did not place keeps its place below the block's folder; the folders
  // the map emptied are not carried along.
  if (succeeded_) RemoveEmptyFolders(files_, extracted);
  if (succeeded_ && files_.FolderExists(extracted))
    succeeded_ = MoveTree(files_, extracted, job_.blockFolder + baseName, true, job_.compress);
  // The download is only given up once its block is safely in the cache: a failed
  // placement can still be extracted again from it.
  if (succeeded_ && job_.downloaded) files_.RemoveFile(job_.archive);
  if (!succeeded_) placement.Undo();
  files_.RemoveFolder(winpath::ExcludeTrailingBackslash(job_.tempFolder));
}

bool ExtractMediaThread::Extract(script::WorkerContext& context, const std::string& baseName, MapPlacement& placement) {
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

  // A report about the next entry means the one before is written whole.
  std::string current;
  const ExtractProgress progress = [&](const std::string& fileName, int64_t done, int64_t total) {
    if (fileName != current) {
      if (!current.empty()) placement.Extracted(current);
      current = fileName;
    }
    const int64_t percent = PercentOf(done, total);
    context.Report(job_.progressPrefix + "\r" + fileName + ", " + std::to_string(percent) + job_.percentText, 0, 100,
                   percent);
    return !context.StopRequested();
  };
  const bool done = ExtractArchive(*component_, job_.archive, job_.password, job_.tempFolder, progress, std::nullopt,
                                   archiveError_, false, false);
  if (done && !current.empty()) placement.Extracted(current);
  return done;
}

}  // namespace qv::media
