/*
 * Makes a media block present in the installation cache before its files are installed, and
 * fetches each block only once per revision. FetchMedia picks the cache root and moves blocks left
 * under an earlier root. It then either copies the offline media or finds or downloads a web
 * block's archive and extracts it, each step through a worker run by the engine's worker slot. A
 * block counts as complete only when an empty marker file named like the revision code sits in its
 * folder, and that marker is written only after a worker succeeds. MediaRunState carries the web
 * context, the rejected archives and the last cache root from one call to the next.
 */
#include "media/media_fetch.h"

#include <algorithm>
#include <memory>

#include "common/text.h"
#include "common/win_path.h"
#include "media/cache_folders.h"
#include "media/copy_media.h"
#include "media/extract_media.h"
#include "media/fetch_messages.h"
#include "media/retry_extraction.h"
#include "media/archive_calls.h"
#include "media/web_download.h"
#include "script/progress_protocol.h"
#include "script/variable_store.h"

namespace qv::media {
namespace {

// Extractions that fail because the archive cannot be opened are repeated this many times without
// asking. The counter starts at 0, so attempts 1 through 10 run before the retry question appears.
constexpr int kMaxSilentRetries = 9;
// This code is turned into the archive list's error text and compared with the worker's error, so
// only this failure gets silent retries.
constexpr int32_t kArchiveCannotBeOpened = 1003;

// The dialogs show the workers' progress for the whole fetch, between its workers too.
class WorkerBusy {
 public:
  // Marks the dialog host busy for as long as the object lives. With a null host, both the
  // constructor and the destructor do nothing.
  explicit WorkerBusy(script::DialogHost* dialogs) : dialogs_(dialogs) {
    if (dialogs_) dialogs_->SetWorkerBusy(true);
  }
  ~WorkerBusy() {
    if (dialogs_) dialogs_->SetWorkerBusy(false);
  }
  WorkerBusy(const WorkerBusy&) = delete;
  WorkerBusy& operator=(const WorkerBusy&) = delete;

 private:
  script::DialogHost* dialogs_;
};

// Entries are stored upper-cased, so upper-casing the path makes the lookup ignore case:
// C:\Setup\web1.7zip matches a rejected C:\SETUP\WEB1.7ZIP.
bool Rejected(const MediaRunState& state, const std::string& path) {
  const std::string upper = text::UpperCase(path);
  return std::find(state.rejectedCopies.begin(), state.rejectedCopies.end(), upper) != state.rejectedCopies.end();
}

}  // namespace

std::string MediaFetch::FetchMedia(script::RunState& run, const std::string& mediaFolder) {
  WorkerBusy busy(e_.slots.dialogs);
  MediaRunState& state = MediaStateOf(run);
  const std::string mediaName = winpath::IncludeTrailingBackslash(mediaFolder);
  // The loop repeats only when FetchWeb asks for a fresh copy. Each pass checks the cache root and
  // the marker again.
  for (;;) {
    const std::string root = CacheRoot(run);
    // This runs before the REMOVE check, so blocks follow a changed cache root even during an
    // uninstall.
    FollowCacheRoot(state, root);
    if (script::IsTrue(e_.store.Get("REMOVE"))) return {};
    // The media name comes from the script: its block must lie inside the cache.
    if (!StaysInside(mediaName)) return e_.messages.Text(fetch_msg::kExtractFailed);
    const std::string block = root + mediaName;
    // A folder without this revision's marker, such as one left by a failed fetch, is fetched
    // again.
    if (e_.platform.Files().FolderExists(block) &&
        e_.platform.Files().FileExists(block + e_.script.Sections().revisionCode))
      return {};
    if (text::EqualsNoCase(mediaName, "OFFLINE\\")) return FetchOffline(run, root, block);
    Outcome outcome = FetchWeb(run, root, mediaName, block);
    // Only again restarts the loop. The next pass then sees the rejected copy or the removed
    // archive, and downloads.
    if (!outcome.again) return outcome.error;
  }
}

// The cache root follows ALLUSERS: in media mode 2 it is the engine cache folder of the
// moment, and DATADIR, where the install commands look for their files, follows it.
std::string MediaFetch::CacheRoot(script::RunState& run) {
  auto& store = e_.store;
  // Outside media mode 2, or without a product slot, DATADIR itself is the root, with a trailing
  // backslash added.
  if (e_.script.Sections().mediaMode != 2 || !e_.slots.product)
    return winpath::IncludeTrailingBackslash(store.Get("DATADIR"));
  std::string engineCache, uninstallLink;
  e_.slots.product->CacheLocation(run, script::IsTrue(store.Get("ALLUSERS")), store.Get("OVERRIDECACHE"),
                                  engineCache, uninstallLink);
  const std::string root = winpath::IncludeTrailingBackslash(engineCache);
  if (store.Get("DATADIR") != root) store.SetVariable("DATADIR", root, "Media Fetch");
  return root;
}

// Blocks fetched under an earlier cache root move to the new one.
void MediaFetch::FollowCacheRoot(MediaRunState& state, const std::string& root) {
  // The new root is recorded before any check, so if the listing below fails it is not tried again
  // and those blocks stay where they were.
  const std::string previous = state.previousCacheRoot;
  state.previousCacheRoot = root;
  // The first fetch of a run has no previous root. A root that differs only in letter case counts
  // as the same folder.
  if (previous.empty() || text::EqualsNoCase(previous, root)) return;
  auto& files = e_.platform.Files();
  CreateCacheFolder(files, root, Compress());
  std::vector<platform::DirEntry> entries;
  if (files.ListFolder(winpath::ExcludeTrailingBackslash(previous), entries) != platform::kSuccess) return;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    // Only real subfolders move; files and reparse points in the old root stay where they are.
    if (!(it->attributes & platform::attr::kDirectory) || (it->attributes & platform::attr::kReparsePoint)) continue;
    MoveTree(files, previous + it->name, root + it->name, true, Compress());
  }
}

std::string MediaFetch::FetchOffline(script::RunState& run, const std::string& root, const std::string& block) {
  auto& files = e_.platform.Files();
  auto& store = e_.store;
  CreateCacheFolder(files, block, Compress());
  CopyMediaJob job;
  job.sourceFolder = LocalMediaFolder();
  job.cacheRoot = root;
  // The value is compared with TRUE ignoring case, so true also sets cacheSources, while an
  // undefined variable does not.
  job.cacheSources = text::EqualsNoCase(e_.script.ExpandCompilerVariables("#CACHESOURCES#"), "TRUE");
  job.compress = Compress();
  job.copyWebLock = store.Get("COPYWEBLOCK");
  const std::string sfxPath = store.Get("SFXPATH"), sfxFile = store.Get("SFXFILE");
  if (!sfxPath.empty() && !sfxFile.empty()) job.setupFile = winpath::IncludeTrailingBackslash(sfxPath) + sfxFile;
  job.percentText = e_.messages.Text(fetch_msg::kPercentComplete);
  auto worker = std::make_shared<CopyMediaThread>(files, std::move(job));
  script::WaitOptions options;
  options.silent = run.silent;
  const script::WorkerOutcome outcome = e_.slots.Workers().Run(worker, script::worker_kind::kCopyMedia, options);
  // A killed worker counts as failed even if it reported success.
  if (!outcome.killed && worker->Succeeded()) {
    WriteMarker(block);
    return {};
  }
  RemoveEmptyFolders(files, block);
  return e_.messages.Text(fetch_msg::kCopyFailed);
}

MediaFetch::Outcome MediaFetch::FetchWeb(script::RunState& run, const std::string& root, const std::string& mediaName,
                                         const std::string& block) {
  auto& files = e_.platform.Files();
  auto& store = e_.store;
  MediaRunState& state = MediaStateOf(run);
  const std::string archiveName = winpath::ExtractFileName(state.web.archivePath);
  const std::string candidate = winpath::IncludeTrailingBackslash(LocalMediaFolder()) + archiveName;
  // An archive beside the setup is found by file name alone. An empty name, a missing file or a
  // rejected copy leads to a download instead.
  const bool local = !archiveName.empty() && files.FileExists(candidate) && !Rejected(state, candidate);
  if (!local) {
    std::string error = DownloadWebMedia(e_, run, mediaName);
    // A download error returns before any folder is created.
    if (!error.empty()) return {error};
  }
  const std::string tempFolder = e_.startup.tempFolder + "korv\\";
  CreateCacheFolder(files, block, Compress());
  CreateCacheFolder(files, tempFolder, Compress());

  ExtractMediaJob job;
  job.archive = local ? candidate : state.web.archivePath;
  job.downloaded = !local;
  job.password = state.web.password;
  job.tempFolder = tempFolder;
  job.cacheRoot = root;
  job.blockFolder = block;
  job.extractionMap = e_.script.Sections().extractionMap;
  job.compress = Compress();
  job.copyWebLock = store.Get("COPYWEBLOCK");
  job.progressPrefix = e_.messages.Text(fetch_msg::kExtractingPrefix) + winpath::ExcludeTrailingBackslash(mediaName);
  job.percentText = e_.messages.Text(fetch_msg::kPercentComplete);
  const std::string failed = e_.messages.Text(fetch_msg::kExtractFailed);

  int silentRetries = 0;
  for (;;) {
    platform::ErrorCode loadError = platform::kSuccess;
    // The component is loaded again on every attempt. If loading fails, no worker runs and
    // cannotOpen stays false, so no silent retry follows.
    auto component = e_.platform.LoadArchiveComponent(e_.startup.exeFolder + "zel.lib", loadError);
    script::WorkerOutcome outcome;
    std::shared_ptr<ExtractMediaThread> worker;
    if (component) {
      worker = std::make_shared<ExtractMediaThread>(files, e_.platform.Threading(), std::move(component), job);
      script::WaitOptions options;
      options.silent = run.silent;
      outcome = e_.slots.Workers().Run(worker, script::worker_kind::kExtractMedia, options);
      if (!outcome.killed && worker->Succeeded()) {
        CreateCacheFolder(files, block, Compress());
        WriteMarker(block);
        return {};
      }
    }
    RemoveEmptyFolders(files, block);
    const bool cannotOpen = worker && !outcome.killed && worker->ArchiveError() == ListErrorText(kArchiveCannotBeOpened);
    if (!outcome.cancelled && cannotOpen && silentRetries < kMaxSilentRetries) {
      ++silentRetries;
      continue;
    }
    if (outcome.cancelled) return {failed};
    const RetryExtraction choice = run.silent ? RetryExtraction::Cancel : AskRetryExtraction(e_);
    // Extracting again keeps the counter, so silent retries already used are not granted again.
    if (choice == RetryExtraction::ExtractAgain) continue;
    if (choice == RetryExtraction::Cancel) {
      store.SetVariable(script::progress::kIsCancelled, "TRUE", "GrabMediaEx Extract Failure Cancel Trickle");
      return {failed};
    }
    // For a fresh copy, a local archive is rejected for the rest of the run and a downloaded one
    // is deleted, so the restarted fetch downloads it again with resume cleared.
    if (local)
      state.rejectedCopies.push_back(text::UpperCase(candidate));
    else
      files.RemoveFile(job.archive);
    state.download.resume = false;
    return {{}, true};
  }
}

bool MediaFetch::Compress() { return script::IsTrue(e_.store.Get("KORV_COMPRESS_INSTALLER_CACHE")); }

// Where the setup was started from: the policy package's folder, the self-extractor's,
// or the engine's own.
std::string MediaFetch::LocalMediaFolder() {
  // The first non-empty of the three variables wins, with a trailing backslash added; exeFolder is
  // the fallback.
  for (const char* name : {"GPOPATH", "SFXPATH", "EXEDIR"}) {
    const std::string value = e_.store.Get(name);
    if (!value.empty()) return winpath::IncludeTrailingBackslash(value);
  }
  return e_.startup.exeFolder;
}

// The block path ends in a backslash, so the empty marker lands inside the block folder.
void MediaFetch::WriteMarker(const std::string& block) {
  e_.platform.Files().WriteWholeFile(block + e_.script.Sections().revisionCode, "");
}

}  // namespace qv::media
