#pragma once
// TExtractMedia: a web media block's archive extracted into the temporary extraction
// folder, its files placed in the installation cache by the extraction map, and the rest
// of the extracted tree moved into the block's cache folder.
#include <memory>
#include <string>
#include <vector>

#include "platform/archive_component.h"
#include "platform/file_system.h"
#include "platform/threads.h"
#include "script/slots/worker_runner.h"

namespace qv::media {

class MapPlacement;

struct ExtractMediaJob {
  std::string archive;      // the local copy or the downloaded archive
  bool downloaded = false;  // a downloaded archive goes once the block is in the cache
  std::string password;
  std::string tempFolder;   // the user's temporary folder + "korv\"
  std::string cacheRoot;    // with a backslash
  std::string blockFolder;  // the cache root + the media name
  // Triples from the script: archive base name, path inside the archive, destination
  // folder relative to the cache root.
  std::vector<std::string> extractionMap;
  bool compress = false;    // KORV_COMPRESS_INSTALLER_CACHE
  std::string copyWebLock;  // COPYWEBLOCK: a folder that gets a copy of the archive
  std::string progressPrefix;  // "Extracting Web Media: " and the block name
  std::string percentText;     // "% complete"
};

class ExtractMediaThread final : public script::Worker {
 public:
  // The worker keeps the component loaded for as long as it lives (a killed worker may
  // outlive the wait).
  ExtractMediaThread(platform::FileSystem& files, platform::Threads& threads,
                     std::unique_ptr<platform::ArchiveComponent> component, ExtractMediaJob job)
      : files_(files), threads_(threads), component_(std::move(component)), job_(std::move(job)) {}
  void Execute(script::WorkerContext& context) override;

  // Read by the fetch once the worker has ended.
  bool Succeeded() const { return succeeded_; }
  // The archive's error when the extraction itself failed (the list errors among them);
  // empty when the failure came later or there was none.
  const std::string& ArchiveError() const { return archiveError_; }

 private:
  bool Extract(script::WorkerContext& context, const std::string& baseName, MapPlacement& placement);

  platform::FileSystem& files_;
  platform::Threads& threads_;
  const std::unique_ptr<platform::ArchiveComponent> component_;
  const ExtractMediaJob job_;
  bool succeeded_ = false;
  std::string archiveError_;
};

}  // namespace qv::media
