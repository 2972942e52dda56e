#pragma once
// The engine's command table, for tests that validate or run scripts as the engine does.
#include "startup/all_commands.h"

namespace qv::testing {

inline const script::CommandTable& EngineTable() { return startup::AllCommands(); }

}  // namespace qv::testing
