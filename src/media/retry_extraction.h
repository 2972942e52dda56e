#pragma once
// The "Retry Extraction?" question after a web media block's archive failed to extract.
#include "script/engine_context.h"

namespace qv::media {

enum class RetryExtraction { FreshCopy, ExtractAgain, Cancel };

// Asks the user, owned by the dialog on show, with the taskbar asking for attention. A
// user who does not answer within a minute gets a fresh copy.
RetryExtraction AskRetryExtraction(script::EngineContext& engine);

}  // namespace qv::media
