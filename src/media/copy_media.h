#pragma once
// TCopyMedia: the offline media block copied into the installation cache. The files
// below the setup's "offline" folder go to the cache's "offline\" folder, the files below
// "mergemod" straight into the cache; copied when the setup keeps its sources
// (#CACHESOURCES#), else moved (copied when the move fails). A target that exists already
// is kept.
#include <string>

#include "platform/file_system.h"
#include "script/slots/worker_runner.h"

namespace qv::media {

struct CopyMediaJob {
  std::string sourceFolder;  // the folder the setup was started from, with a backslash
  std::string cacheRoot;     // with a backslash
  bool cacheSources = false;
  bool compress = false;     // KORV_COMPRESS_INSTALLER_CACHE
  std::string copyWebLock;   // COPYWEBLOCK: a folder that gets a copy of the setup file
  std::string setupFile;     // the setup file a COPYWEBLOCK copy is made of
  std::string percentText;   // "% complete"
};

class CopyMediaThread final : public script::Worker {
 public:
  CopyMediaThread(platform::FileSystem& files, CopyMediaJob job) : files_(files), job_(std::move(job)) {}
  void Execute(script::WorkerContext& context) override;
  // Read by the fetch once the worker has ended.
  bool Succeeded() const { return succeeded_; }

 private:
  bool CopyAll(script::WorkerContext& context);

  platform::FileSystem& files_;
  const CopyMediaJob job_;
  bool succeeded_ = false;
};

}  // namespace qv::media
