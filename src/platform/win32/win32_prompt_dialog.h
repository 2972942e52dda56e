#pragma once
// The five-answer prompt as a real modal dialog that looks like the system's message
// box: the system's icon, the message font, the text wrapped and the box sized to it.
#include <string>

#include "platform/user_interface.h"

namespace qv::platform::win32 {

// Cancel when the dialog could not be made.
PromptAnswer ShowPromptDialog(WindowHandle owner, PromptKind kind, const std::string& caption,
                              const std::string& text);

}  // namespace qv::platform::win32
