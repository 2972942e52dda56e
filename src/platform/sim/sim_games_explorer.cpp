/*
 * Simulates the system Games Explorer and the library the engine reaches it through. Load reads a
 * library file from the simulated disk, checks its first line and returns a SimLibrary holding the
 * listed export names. That library refuses any call whose name is not listed and forwards the
 * rest to Install or Uninstall. Those two keep the game list and the call log under one mutex, and
 * use the OS version and the absent flag to decide whether an explorer exists.
 */
#include "platform/sim/sim_games_explorer.h"

#include <algorithm>

#include "common/text.h"

namespace qv::platform::sim {
namespace {

constexpr std::string_view kMagic = "[Quorvane simulated Games Explorer library]";

// A loaded library stores only its export names and the explorer that loaded it, so that explorer
// must outlive it.
class SimLibrary final : public GamesExplorerLibrary {
 public:
  SimLibrary(SimGamesExplorer& explorer, std::vector<std::string> functions)
      : explorer_(explorer), functions_(std::move(functions)) {}

  std::optional<uint32_t> Install(const std::string& definition, const std::string& installFolder,
                                  int32_t scope) override {
    // An unlisted function gives no value at all rather than a status, as a call that cannot be
    // made.
    if (!Exports("GameExplorerInstallA")) return std::nullopt;
    return explorer_.Install(definition, installFolder, scope);
  }
  std::optional<uint32_t> Uninstall(const std::string& definition) override {
    if (!Exports("GameExplorerUninstallA")) return std::nullopt;
    return explorer_.Uninstall(definition);
  }

 private:
  bool Exports(std::string_view name) const {
    return std::find(functions_.begin(), functions_.end(), name) != functions_.end();
  }

  SimGamesExplorer& explorer_;
  std::vector<std::string> functions_;
};

}  // namespace

SimGamesExplorer::SimGamesExplorer(SimFileSystem& files, OsInfo& os) : files_(files), os_(os) {}

std::string SimGamesExplorer::LibraryImage(const std::vector<std::string>& functions) {
  std::string out(kMagic);
  out += "\r\n";
  for (const auto& f : functions) out += f + "\r\n";
  return out;
}

// Returns null with error set for a missing file, for a read error passed on from the file system,
// or for a first line other than kMagic.
std::unique_ptr<GamesExplorerLibrary> SimGamesExplorer::Load(const std::string& libraryPath, ErrorCode& error) {
  std::string bytes;
  if (!files_.FileExists(libraryPath)) {
    error = kErrorModNotFound;
    return nullptr;
  }
  if ((error = files_.ReadWholeFile(libraryPath, bytes)) != kSuccess) return nullptr;
  std::vector<std::string> lines = text::SplitLines(bytes);
  if (lines.empty() || lines[0] != kMagic) {
    error = kErrorBadExeFormat;
    return nullptr;
  }
  // Drops the magic line so that only function names are searched.
  lines.erase(lines.begin());
  error = kSuccess;
  return std::make_unique<SimLibrary>(*this, std::move(lines));
}

void SimGamesExplorer::SetAbsent(bool absent) {
  std::lock_guard lock(mutex_);
  absent_ = absent;
}

std::vector<SimGame> SimGamesExplorer::Games() const {
  std::lock_guard lock(mutex_);
  return games_;
}

std::vector<SimGamesExplorerCall> SimGamesExplorer::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

bool SimGamesExplorer::Present() {
  OsVersion v = os_.Version();
  std::lock_guard lock(mutex_);
  // Example: an NT-family system with major version 5 has no explorer even while absent_ is false.
  return !absent_ && v.IsNtFamily() && v.major >= 6;
}

uint32_t SimGamesExplorer::Install(const std::string& definition, const std::string& installFolder, int32_t scope) {
  uint32_t status = gameux_status::kOk;
  // The status is settled before locking because Present locks the same non-recursive mutex.
  // Checks run in order, so an absent explorer reports kClassNotRegistered even with a bad scope.
  if (!Present())
    status = gameux_status::kClassNotRegistered;
  else if (scope != 2 && scope != 3)
    status = gameux_status::kInvalidArgument;
  else if (!files_.FileExists(definition))
    status = gameux_status::kFileNotFound;
  std::lock_guard lock(mutex_);
  if (status == gameux_status::kOk) {
    // Adding a game again replaces it.
    std::erase_if(games_, [&](const SimGame& g) { return text::EqualsNoCase(g.definition, definition); });
    games_.push_back({definition, installFolder, scope});
  }
  calls_.push_back({"GameExplorerInstallA", definition, installFolder, scope, status});
  return status;
}

uint32_t SimGamesExplorer::Uninstall(const std::string& definition) {
  // Starts from kNotFound and becomes kOk only if a game with that definition, compared without
  // case, was removed. No file check is made.
  uint32_t status = Present() ? gameux_status::kNotFound : gameux_status::kClassNotRegistered;
  std::lock_guard lock(mutex_);
  if (status == gameux_status::kNotFound &&
      std::erase_if(games_, [&](const SimGame& g) { return text::EqualsNoCase(g.definition, definition); }) > 0)
    status = gameux_status::kOk;
  calls_.push_back({"GameExplorerUninstallA", definition, "", 0, status});
  return status;
}

}  // namespace qv::platform::sim
