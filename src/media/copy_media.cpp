/*
 * Brings the setup's offline media into the installation cache. ListFiles first gathers every
 * source and target pair below "offline" and "mergemod", so progress has a fixed count before any
 * file is touched. CopyAll then places each file in list order. It reports progress, stops at the
 * first file that is missing from its target, and stops on a cancel. Execute resets the bar,
 * records the result and makes the COPYWEBLOCK copy only after a complete run.
 */
#include "media/copy_media.h"

#include <algorithm>
#include <vector>

#include "common/win_path.h"
#include "media/cache_folders.h"
#include "script/progress_protocol.h"

namespace qv::media {
namespace {

using platform::kSuccess;

// One file of the offline media: where it is and where it goes.
struct MediaFile {
  std::string source;
  std::string target;
};

// Every file below `folder`, recursively, with its path relative to it appended to
// `targetFolder`.
void ListFiles(platform::FileSystem& files, const std::string& folder, const std::string& targetFolder,
               std::vector<MediaFile>& out) {
  std::vector<platform::DirEntry> entries;
  // A folder that cannot be listed, such as a missing "mergemod", adds no files.
  if (files.ListFolder(folder, entries) != kSuccess) return;
  for (const auto& entry : entries) {
    const std::string source = winpath::Combine(folder, entry.name);
    const std::string target = winpath::Combine(targetFolder, entry.name);
    if (!(entry.attributes & platform::attr::kDirectory))
      out.push_back({source, target});
    else if (!(entry.attributes & platform::attr::kReparsePoint))
      ListFiles(files, source, target, out);
  }
}

int64_t PercentOf(size_t index, size_t count) {
  // The percent is based on the index and moved up by one. With 3 files the values are 1, 34 and
  // 67. The loop runs only when the list is not empty, so count is never 0 here.
  return std::min<int64_t>(int64_t(index) * 100 / int64_t(count) + 1, 100);
}

}  // namespace

void CopyMediaThread::Execute(script::WorkerContext& context) {
  // The bar goes back to 0 and the current text is kept.
  context.Report(script::progress::kKeepText, 0, 100, 0);
  succeeded_ = CopyAll(context);
  // COPYWEBLOCK is done only after all media were placed.
  if (succeeded_ && !job_.copyWebLock.empty() && !job_.setupFile.empty())
    CopyToCacheFolder(files_, job_.setupFile,
                      winpath::IncludeTrailingBackslash(job_.copyWebLock) + winpath::ExtractFileName(job_.setupFile),
                      job_.compress);
}

bool CopyMediaThread::CopyAll(script::WorkerContext& context) {
  std::string source = winpath::IncludeTrailingBackslash(job_.sourceFolder);
  // A setup started from inside its media (a sub-folder beside "offline") finds them one
  // level up.
  if (!files_.FolderExists(source + "offline") && !files_.FolderExists(source + "mergemod"))
    source = winpath::ExtractFilePath(winpath::ExcludeTrailingBackslash(source));
  const std::string root = winpath::IncludeTrailingBackslash(job_.cacheRoot);
  std::vector<MediaFile> list;
  ListFiles(files_, source + "offline", root + "offline", list);
  // Files from "mergemod" go directly below the cache root rather than into a sub-folder.
  ListFiles(files_, source + "mergemod", winpath::ExcludeTrailingBackslash(root), list);

  for (size_t i = 0; i < list.size(); ++i) {
    const MediaFile& file = list[i];
    const int64_t percent = PercentOf(i, list.size());
    context.Report(script::progress::kKeepText, 0, 100, percent);
    context.Report(winpath::ExtractFileName(file.source) + ", " + std::to_string(percent) + job_.percentText, 0, 100,
                   percent);
    // The result is ignored; a folder that could not be made shows up as a missing target below.
    CreateCacheFolder(files_, winpath::ExtractFilePath(file.target), job_.compress);
    if (!files_.FileExists(file.target)) {
      // Copies never replace: a target that appeared meanwhile stays.
      if (job_.cacheSources || files_.MoveFileTo(file.source, file.target) != kSuccess)
        files_.CopyFileTo(file.source, file.target, false);
      if (job_.compress) files_.SetCompression(file.target, true);
    }
    // The check comes after each file, so a cancel or a missing target leaves the files already
    // placed in the cache.
    if (!files_.FileExists(file.target) || context.StopRequested()) return false;
  }
  return true;
}

}  // namespace qv::media
