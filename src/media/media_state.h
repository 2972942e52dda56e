#pragma once
// What the media fetch and the web download keep for the run: the web media context the
// last "Web Media Block" set, the download settings the user may have changed in the
// retry questions, the local archives the user rejected and the cache root of the last
// fetch.
#include <string>
#include <vector>

#include "platform/network.h"
#include "script/run_state.h"

namespace qv::media {

// Set by "Web Media Block", read by the fetch of the file-installing commands after it.
struct WebMediaContext {
  std::string blockName{};          // parameter 1 as given
  std::vector<std::string> urls{};  // the mirrors, tried in order
  std::string archivePath{};        // the cache root + block name + ".7zip"
  std::string password{};           // the archive password, unscrambled
};

struct DownloadSettings {
  bool resume = false;
  platform::HttpProxy proxy{};  // entered by the user in the retry question; kept for later downloads
  bool urlServiceUsable = true;  // cleared for good when the system lacks the URL download service
  std::string serviceCacheCopy{};  // the service's cache copy of the last download
};

struct MediaRunState {
  WebMediaContext web{};
  DownloadSettings download{};
  std::vector<std::string> rejectedCopies{};  // upper-cased paths of local archives not to use again
  std::string previousCacheRoot{};
};

inline MediaRunState& MediaStateOf(script::RunState& run) { return run.objects.Get<MediaRunState>(); }

}  // namespace qv::media
