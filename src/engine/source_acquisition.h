#pragma once
// Finding the setup's sources before a maintenance run installs payload at once: the data
// folder holds them when it has the source marker (a file named like the product code);
// otherwise the user is asked to locate them.
#include <optional>
#include <string>

#include "script/engine_context.h"
#include "script/run_state.h"

namespace qv::engine {

inline constexpr const char* kSourcesNotFound =
    "Original setup sources required to complete operation, sources not found";

// The folder holds the source marker of the product.
bool HoldsSourceMarker(platform::FileSystem& files, const std::string& folder, const std::string& productCode);
// Asks the user for the setup's sources until a folder holding them (or its "data"
// sub-folder) is chosen; that folder with backslash, or nothing when the user gave up or
// the run is silent.
std::optional<std::string> LocateSources(script::EngineContext& engine, script::RunState& run);

// True when the sources are reachable (DATADIR may have been replaced by the folder the
// user chose); false, with LASTERROR set, when they are not: the run ends.
bool AcquireSources(script::EngineContext& engine, script::RunState& run);

}  // namespace qv::engine
