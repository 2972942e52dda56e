#pragma once
// The program entry: turns the executable with its appended script and the support
// archive beside it into a running setup, and finishes the run.
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "script/script.h"
#include "script/variable_store.h"
#include "services/command_line.h"
#include "services/engine_messages.h"
#include "services/startup_values.h"
#include "services/trace_log.h"
#include "startup/run_subsystems.h"
#include "ui/setup_windows.h"

namespace qv::startup {

// Exit codes that start-up itself sets.
inline constexpr int kExitStartupError = 11;
inline constexpr int kExitNoScript = 13;
inline constexpr int kExitNoSupportArchive = 14;
inline constexpr int kExitBadSupportArchive = 15;

class Startup {
 public:
  Startup(platform::Platform& platform, script::VariableStore& store);
  ~Startup();

  // The whole start-up sequence, the run and the finishing stages; the exit code.
  int Run();

  const services::StartupValues& Values() const { return values_; }
  services::TraceLog& Trace() { return trace_; }
  services::EngineMessages& Messages() { return messages_; }

 private:
  void ApplyShellSettings();
  void ComputeFolders();
  void LoadEngineLanguage();
  void CreateSupportFolder();
  // Steps from the script copy to the run; a value is an exit code that ends the process
  // at once.
  std::optional<int> LoadAndRun();
  std::optional<int> LoadScriptFromImage();
  std::optional<int> ExtractSupportArchive();
  void CopyPackageFiles();
  void CreateDialogs();
  void RunScript();
  // The executable's folder was on a removable or remote drive and is gone.
  bool MediumRemoved();
  // Ends the process at once after the finishing stages, with the script's exit code.
  [[noreturn]] void EndAfterEject();
  // The stages that end every run: the engine's parts freed, the support folder deleted
  // (each traced).
  void FreeEngine();
  void DeleteSupportFolder();
  void ShowError(const std::string& text, bool withOwner);

  platform::Platform& platform_;
  script::VariableStore& store_;
  services::EngineMessages messages_;
  services::TraceLog trace_;
  services::StartupValues values_;
  std::unique_ptr<script::Script> script_;
  // The run's objects, from the dialogs' creation to the end of the run.
  std::unique_ptr<script::EngineContext> engine_;
  std::unique_ptr<RunSubsystems> subsystems_;
  // The splash and initialisation windows while start-up works.
  std::unique_ptr<ui::SetupWindows> windows_;
  int exitCode_ = 0;
};

}  // namespace qv::startup
