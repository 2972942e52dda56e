#pragma once
// The native-mode road of a change: queued in the spool until Apply Changes, or carried
// out at once by the native engine with the cancel and failure handling of the run.
#include <cstdint>
#include <string>

#include "engine/install_engine.h"
#include "engine/native_runner.h"
#include "script/command_context.h"

namespace qv::engine {

// The run's install engine, from the change engine slot.
InstallEngine& InstallEngineOf(script::CommandContext& c);

// Queues the request (`delayed`) or runs it on the native engine's worker and waits.
// False when the run must stop: a cancel with ABORTONERROR, or a failure of the engine
// itself.
bool SubmitNativeChange(script::CommandContext& c, const NativeRequest& request, bool delayed);

// The handlers' entry in native mode: the sources of an install command carried out at
// once, then SubmitNativeChange with DELAYUNTIL_APPLYCHANGES, and after a failure the
// rollback (unless NATIVE_ROLLBACK is "FALSE"). False when the run must stop.
bool QueueChange(script::CommandContext& c, const NativeRequest& request);

// An error message box with the setup's caption over the dialog on show.
void ShowErrorMessage(script::CommandContext& c, const std::string& message);

// Asks the native engine to roll back what the run did, unless NATIVE_ROLLBACK is "FALSE".
void RequestRollback(script::CommandContext& c);

}  // namespace qv::engine
