#pragma once
// The media fetch: before a file-installing command of a media block runs (media mode
// 2), the block is made present in the installation cache: the offline block copied from
// the setup's media, a web block's archive found beside the setup or downloaded, then
// extracted. A complete block holds a marker file named like the revision code, so it is
// fetched once per revision, also across runs.
#include <string>

#include "media/media_state.h"
#include "script/engine_context.h"
#include "script/run_state.h"
#include "script/slots/media_source.h"

namespace qv::media {

class MediaFetch final : public script::MediaSource {
 public:
  explicit MediaFetch(script::EngineContext& engine) : e_(engine) {}
  std::string FetchMedia(script::RunState& run, const std::string& mediaFolder) override;

 private:
  struct Outcome {
    std::string error;
    bool again = false;  // the user chose a fresh copy: the whole fetch starts over
  };
  std::string CacheRoot(script::RunState& run);
  void FollowCacheRoot(MediaRunState& state, const std::string& root);
  std::string FetchOffline(script::RunState& run, const std::string& root, const std::string& block);
  Outcome FetchWeb(script::RunState& run, const std::string& root, const std::string& mediaName,
                   const std::string& block);
  bool Compress();
  std::string LocalMediaFolder();
  void WriteMarker(const std::string& block);

  script::EngineContext& e_;
};

}  // namespace qv::media
