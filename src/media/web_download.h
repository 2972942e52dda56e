#pragma once
// Downloading a web media block's archive: the TGrabMedia worker over the block's URLs
// under its watchdog, the two transfer paths (the system's URL download service, then the
// HTTP client with resume), and the retry questions.
#include <string>

#include "script/engine_context.h"
#include "script/run_state.h"

namespace qv::media {

// The download loop of a media fetch for the media block `mediaName` ("NAME\"), with the
// web media context and download settings of MediaStateOf(run). Empty on success, else
// the message the fetch fails with.
std::string DownloadWebMedia(script::EngineContext& engine, script::RunState& run, const std::string& mediaName);

}  // namespace qv::media
