#pragma once
// The two "Retry Download?" questions of a failed web media download, with their texts
// from the engine messages as they are when shown.
#include "platform/network.h"
#include "platform/user_interface.h"
#include "services/engine_messages.h"

namespace qv::media {

// TzelProxyEx, after the URL download service failed: resume (choice 0, checked, and
// what the form's one-minute timer answers) or a new copy (choice 1); OK or Cancel.
inline constexpr int kChoiceResume = 0;
inline constexpr int kChoiceNewCopy = 1;
platform::QuestionForm ResumeQuestion(const services::EngineMessages& messages);

// TzelProxy, after the HTTP client failed: the proxy's server, port, user and password,
// shown as they are; Yes (6) or No (7).
platform::QuestionForm ProxyQuestion(const services::EngineMessages& messages, const platform::HttpProxy& proxy);
// The proxy as the user left the form; a port that is not a number is none (0).
platform::HttpProxy ProxyOf(const platform::QuestionForm& form);

}  // namespace qv::media
