#pragma once
// The sandbox's report: what a run's changes mean to a user (shortcuts with their
// targets, services, the installed-programs entry, the engine cache, the uninstall log),
// and the report written out as text and as JSON.
#include "platform/sim/machine_snapshot.h"
#include "tools/qvsandbox/sandbox_run.h"

namespace qv::sandbox {

// Fills the report's shortcuts, services, installed programs, engine cache files and
// uninstall log from the machine as it was before and after the run (the engine cache
// folder must be in the report already).
void DescribeChanges(const platform::sim::MachineSnapshot& before, const platform::sim::MachineSnapshot& after,
                     Report& report);

}  // namespace qv::sandbox
