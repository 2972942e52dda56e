#include "system/shell_integration_commands.h"

#include <memory>
#include <optional>
#include <string>

#include "common/text.h"
#include "common/win_path.h"
#include "script/system_command_scope.h"
#include "script/waiting_commands.h"
#include "services/registry_access.h"

namespace qv::system {
namespace {

using platform::RegRoot;

// Media Center keeps this as the time its start-menu entries were registered.
constexpr uint32_t kMediaCenterTimeStamp = 141509460;
// The Games Explorer library's scopes: all users, the current user.
constexpr int32_t kScopeAllUsers = 2;
constexpr int32_t kScopeCurrentUser = 3;

// The library's path in the support folder once it has been written; kept for the run.
struct GamesExplorerLibraryFile {
  std::string path;
};

// Writes the library the first time it is needed; empty when it cannot be written, and
// then the next command tries again.
std::string GamesExplorerLibraryPath(script::CommandContext& c) {
  auto& kept = c.Run().objects.Get<GamesExplorerLibraryFile>();
  if (!kept.path.empty()) return kept.path;
  const std::string supportFolder = c.Store().Get("SUPPORTDIR");
  if (supportFolder.empty()) return {};
  std::optional<std::string> bytes = c.Machine().Self().DataResource(std::string(kGamesExplorerResource));
  if (!bytes) return {};
  const std::string path = winpath::IncludeTrailingBackslash(supportFolder) + std::string(kGamesExplorerLibraryName);
  if (c.Machine().Files().WriteWholeFile(path, *bytes) != platform::kSuccess) return {};
  kept.path = path;
  return path;
}

// TGameUX: loads the library, makes one call and unloads it, on a thread of its own so
// that the library's COM starts fresh there. Redirection stays on for this thread: the
// system's Games Explorer is loaded from the system folder of the engine's own bitness.
class GameUxThread final : public script::Worker {
 public:
  struct Work {
    bool install = true;
    std::string library;
    std::string definition;
    std::string installFolder;
    int32_t scope = kScopeCurrentUser;
  };

  GameUxThread(platform::Platform& machine, Work work) : machine_(machine), work_(std::move(work)) {}

  void Execute(script::WorkerContext&) override {
    platform::ErrorCode error = platform::kSuccess;
    std::unique_ptr<platform::GamesExplorerLibrary> library = machine_.LoadGamesExplorerLibrary(work_.library, error);
    if (!library) return;
    std::optional<uint32_t> status = work_.install
                                         ? library->Install(work_.definition, work_.installFolder, work_.scope)
                                         : library->Uninstall(work_.definition);
    if (status) status_ = *status;
  }

  // Read by the command once the worker has ended.
  uint32_t Status() const { return status_; }

 private:
  platform::Platform& machine_;
  const Work work_;
  uint32_t status_ = kGamesExplorerUnavailable;
};

void RunGamesExplorer(script::CommandContext& c, GameUxThread::Work work) {
  auto scope = script::CommandScope(c, script::ScopeSteps::kRedirectionOnly);
  work.library = GamesExplorerLibraryPath(c);
  if (work.library.empty()) return;
  auto worker = std::make_shared<GameUxThread>(c.Machine(), std::move(work));
  // The status is not the script's business.
  c.Slots().Workers().Run(worker, script::worker_kind::kGameUx, script::WaitOptionsOf(c));
}

}  // namespace

void CreateGamesExplorerCommand(script::CommandContext& c) {
  GameUxThread::Work work;
  work.install = true;
  work.definition = c.Normalized(1);
  work.installFolder = c.Normalized(2);
  work.scope = text::EqualsNoCase(c.Store().Get("ALLUSERS"), "TRUE") ? kScopeAllUsers : kScopeCurrentUser;
  RunGamesExplorer(c, std::move(work));
}

void DeleteGamesExplorerCommand(script::CommandContext& c) {
  GameUxThread::Work work;
  work.install = false;
  work.definition = c.Normalized(1);
  RunGamesExplorer(c, std::move(work));
}

std::string MediaCenterApplicationKey(std::string_view applicationId) {
  return "Software\\Microsoft\\Windows\\CurrentVersion\\Media Center\\Extensibility\\Applications\\" +
         std::string(applicationId);
}

std::string MediaCenterStartMenuKey(std::string_view applicationId) {
  return "Software\\Microsoft\\Windows\\CurrentVersion\\Media Center\\Extensibility\\Categories\\Start Menu\\" +
         std::string(applicationId);
}

void CreateMediaCenterCommand(script::CommandContext& c) {
  auto scope = script::CommandScope(c);
  const std::string id = c.Expanded(4);
  // Without an id the keys would be the Media Center's own lists.
  if (id.empty()) return;
  const std::string title = c.Store().ExpandVariables(c.Localized(5, 1));
  platform::Registry& reg = c.Machine().Reg();
  const platform::RegView view = c.Run().registryView;
  auto write = [&](const std::string& key, const char* name, const platform::RegValue& value) {
    reg.WriteValue(RegRoot::LocalMachine, key, name, value, view);
  };
  const std::string application = MediaCenterApplicationKey(id);
  if (reg.CreateKey(RegRoot::LocalMachine, application, view) != platform::kSuccess) return;
  write(application, "Title", platform::RegValue::String(title));
  const std::string startMenu = MediaCenterStartMenuKey(id);
  if (reg.CreateKey(RegRoot::LocalMachine, startMenu, view) != platform::kSuccess) return;
  write(startMenu, "AppId", platform::RegValue::String(id));
  write(startMenu, "Title", platform::RegValue::String(title));
  write(startMenu, "Run", platform::RegValue::String(c.Normalized(1)));
  if (const std::string context = c.Expanded(2); !context.empty())
    write(startMenu, "Context", platform::RegValue::String(context));
  if (const std::string image = c.Normalized(3); !image.empty())
    write(startMenu, "ImageUrl", platform::RegValue::String(image));
  write(startMenu, "TimeStamp", platform::RegValue::Dword(kMediaCenterTimeStamp));
}

void DeleteMediaCenterCommand(script::CommandContext& c) {
  auto scope = script::CommandScope(c);
  const std::string id = c.Expanded(1);
  if (id.empty()) return;
  services::RegistryAccess access(c.Machine().Reg(), c.Run().registryView);
  // Each delete takes a key without subkeys only.
  for (const std::string& key : {MediaCenterStartMenuKey(id), MediaCenterApplicationKey(id)})
    if (access.KeyExists(RegRoot::LocalMachine, key)) access.DeleteKey(RegRoot::LocalMachine, key);
}

}  // namespace qv::system
