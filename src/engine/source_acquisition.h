#pragma once
// Finding the setup's sources before a maintenance run installs payload at once: the data
// folder holds them when it has the source marker (a file named like the product code);
// otherwise the user is asked to locate them.
#include "script/engine_context.h"
#include "script/run_state.h"

namespace qv::engine {

// True when the sources are reachable (DATADIR may have been replaced by the folder the
// user chose); false, with LASTERROR set, when they are not: the run ends.
bool AcquireSources(script::EngineContext& engine, script::RunState& run);

}  // namespace qv::engine
