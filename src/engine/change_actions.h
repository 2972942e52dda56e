#pragma once
// The native engine's actions, one per kind of change: what a change record asks for,
// carried out with its progress step, its uninstall entry and its error prompts.
#include <string_view>

#include "engine/native_thread.h"

namespace qv::engine {

// False when the action was aborted (Cancel in a prompt, NATIVE_ERROR "ABORT", or a stop
// at a progress step); an error the user ignored still counts as done.
using ChangeAction = bool (*)(NativeThread& thread, const Fields& fields);

// Null for a kind the engine has no action for.
ChangeAction FindChangeAction(std::string_view kind);

}  // namespace qv::engine
