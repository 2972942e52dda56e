#pragma once
// The Games Explorer library loaded by its full path, its two functions looked up by
// name. Free of system headers.
#include <memory>
#include <string>

#include "platform/errors.h"
#include "platform/games_explorer.h"

namespace qv::platform::win32 {

// Null (with the system's error) when the library cannot be loaded.
std::unique_ptr<GamesExplorerLibrary> LoadGamesExplorer(const std::string& libraryPath, ErrorCode& error);

}  // namespace qv::platform::win32
