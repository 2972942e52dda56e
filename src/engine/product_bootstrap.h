#pragma once
// What the machine knows of this product at the start of a run: the instance this engine
// serves, the engine cache folder, whether the product is installed (maintenance) or
// installed by another build (upgrade), and the folder a first installation proposes;
// and the marks a run leaves on the machine while it runs (run_marks.cpp).
#include <functional>
#include <string>
#include <vector>

#include "script/engine_context.h"
#include "script/run_state.h"
#include "script/slots/product_state.h"

namespace qv::engine {

class InstallEngine;
class NativeRunner;

// The registry key under which an installation records its engine cache folder.
inline constexpr const char* kIdentCacheKey = "SOFTWARE\\Brelmont\\Quorvane\\Ident.Cache\\";
// The Installer's product state of an installed product.
inline constexpr int kInstallStateInstalled = 5;

// The engine cache folders the installations of a product registered, HKEY_LOCAL_MACHINE's
// first; none when there is no registration.
std::vector<std::string> RegisteredCacheFolders(platform::Platform& machine, const std::string& productCode);
// The program an uninstall command starts ("\"C:\\x\\setup.exe\" REMOVE=TRUE ..."): the
// command without its first double quote, cut at the next one.
std::string ProgramOfCommand(std::string command);

class ProductBootstrap final : public script::ProductState {
 public:
  explicit ProductBootstrap(script::EngineContext& engine) : e_(engine) {}

  std::string ProductFolder() override;
  bool AllUsers() override;
  void Bootstrap(script::RunState& run) override;
  void TakeOverPatchedProduct(script::RunState& run) override;
  bool AnotherInstanceRuns(script::RunState& run) override;
  void RemoveResumeEntries() override;
  void ApplyCacheOverride(script::RunState& run, const std::string& wanted) override;
  void CacheLocation(script::RunState& run, bool allUsers, const std::string& overrideCache, std::string& engineCache,
                     std::string& uninstallLink) override;
  void ExitStage(script::RunState& run) override;

  // The folder below which installations cache their engine, for the all-users flag.
  std::string EngineCacheBase(bool allUsers);
  // Forgets what the per-line refresh keeps, after the installation was recorded or removed.
  void Invalidate() { refreshValid_ = false; }
  // The engine cache folder (with backslash) whose saved data a start-up loads for a
  // revision code: the per-user one when it holds the saved-data file, else all users'.
  std::string SavedDataFolder(const std::string& revisionCode);
  // The setup's name: the executable's file name without extension.
  std::string SetupName() const;

  // What the bootstrap asks of the install engine: the lists an installation saved, and
  // of the native engine: its uninstall log (installed, and a log at a base path).
  void Attach(InstallEngine* install, NativeRunner* native) {
    install_ = install;
    native_ = native;
  }

 private:
  std::string RecordedCacheFolder();
  bool ReadInstanceFile();
  // Installed natively by this build, or by the Installer.
  bool InstalledState();
  std::string OldSavedData(const std::string& oldFolder, std::string& pinRecords);
  bool NtFamily();
  bool AdministratorOnNt();

  script::EngineContext& e_;
  bool instanceFile_ = false;
  // The revision code of the product a patch build patches.
  std::string installedRevision_;
  InstallEngine* install_ = nullptr;
  NativeRunner* native_ = nullptr;
  // The per-line refresh only recomputes when what it depends on changed.
  struct RefreshInputs {
    bool allUsers = false;
    int mediaMode = 0;
    std::string detail;  // OVERRIDECACHE, or the title in media mode 3
    std::string productCode;
    std::string revisionCode;
    bool operator==(const RefreshInputs&) const = default;
  };
  RefreshInputs refreshInputs_;
  bool refreshValid_ = false;
  std::string engineCache_;
  std::string uninstallLink_;
};

}  // namespace qv::engine
