#pragma once
// The Games Explorer library the engine carries ("gameux.dll", written into the support
// folder): a library with the two calls that add a game to the system's Games Explorer
// and take it out again. Loading it and calling it is the platform's business; what the
// calls do with the system's Games Explorer lies inside the library.
#include <cstdint>
#include <optional>
#include <string>

namespace qv::platform {

// A loaded Games Explorer library; unloaded when destroyed.
class GamesExplorerLibrary {
 public:
  virtual ~GamesExplorerLibrary() = default;
  // GameExplorerInstallA(game definition binary, install folder, scope): the library's
  // status (an HRESULT); nothing when the library lacks the function.
  virtual std::optional<uint32_t> Install(const std::string& definitionBinary, const std::string& installFolder,
                                          int32_t scope) = 0;
  // GameExplorerUninstallA(game definition binary).
  virtual std::optional<uint32_t> Uninstall(const std::string& definitionBinary) = 0;
};

}  // namespace qv::platform
