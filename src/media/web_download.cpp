#include "media/web_download.h"

#include "services/engine_messages.h"

namespace qv::media {

// Stand-in until the download paths are in: every download fails.
std::string DownloadWebMedia(script::EngineContext& engine, script::RunState&, const std::string&) {
  return engine.messages.Text(14);
}

}  // namespace qv::media
