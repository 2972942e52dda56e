#pragma once
// The Games Explorer of a simulated machine and the library the engine carries for it.
//
// The library is a text file on the simulated disk: a first line that names it, then the
// name of each function it exports, one a line (LibraryImage gives the engine's). It is
// not a real library, but loading needs the file and a call needs the function.
//
// The system's Games Explorer exists from Vista on, unless a test says it is absent; the
// library then answers as it does on a system without one (REGDB_E_CLASSNOTREG). It
// keeps the games added by the path of their definition binary. Scope 2 adds a game for
// all users, 3 for the current user. Every call of the library is recorded.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/games_explorer.h"
#include "platform/os_info.h"
#include "platform/sim/sim_file_system.h"

namespace qv::platform::sim {

struct SimGame {
  std::string definition;  // the game definition binary, as the library got it
  std::string installFolder;
  int32_t scope = 0;
};

struct SimGamesExplorerCall {
  std::string function;  // "GameExplorerInstallA" or "GameExplorerUninstallA"
  std::string definition;
  std::string installFolder;  // empty for an uninstall
  int32_t scope = 0;          // 0 for an uninstall
  uint32_t status = 0;
};

// The statuses the library gives.
namespace gameux_status {
inline constexpr uint32_t kOk = 0;
inline constexpr uint32_t kClassNotRegistered = 0x80040154;  // no Games Explorer on the system
inline constexpr uint32_t kFileNotFound = 0x80070002;        // no definition binary
inline constexpr uint32_t kInvalidArgument = 0x80070057;     // a scope other than 2 or 3
inline constexpr uint32_t kNotFound = 0x80070490;            // no game of that definition
}  // namespace gameux_status

class SimGamesExplorer {
 public:
  SimGamesExplorer(SimFileSystem& files, OsInfo& os);

  // The bytes of a library file exporting the named functions (by default both).
  static std::string LibraryImage(const std::vector<std::string>& functions = {"GameExplorerInstallA",
                                                                               "GameExplorerUninstallA"});

  // kErrorModNotFound without the file, kErrorBadExeFormat when it is no such library.
  std::unique_ptr<GamesExplorerLibrary> Load(const std::string& libraryPath, ErrorCode& error);

  // The system has a Games Explorer (from Vista on) unless this says otherwise.
  void SetAbsent(bool absent);
  std::vector<SimGame> Games() const;
  std::vector<SimGamesExplorerCall> Calls() const;

  // What the library's functions do (called by the loaded library).
  uint32_t Install(const std::string& definition, const std::string& installFolder, int32_t scope);
  uint32_t Uninstall(const std::string& definition);

 private:
  bool Present();

  SimFileSystem& files_;
  OsInfo& os_;
  mutable std::mutex mutex_;
  bool absent_ = false;
  std::vector<SimGame> games_;
  std::vector<SimGamesExplorerCall> calls_;
};

}  // namespace qv::platform::sim
