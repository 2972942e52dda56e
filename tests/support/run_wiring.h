#pragma once
// The subsystems of a run plugged into an engine context's slots, as start-up plugs
// them, for tests of the interpreter and the commands.
#include "startup/run_subsystems.h"

namespace qv::testing {

using RunWiring = startup::RunSubsystems;

}  // namespace qv::testing
