// Apply Changes with the native engine: the uninstall (a replay of the uninstall log) and
// the delayed install (the change spool) with the rollback after a failure, the result in
// the result variable and LASTERROR, and the uninstall log written to the installation's
// files after an install.
#include "common/text.h"
#include "common/win_path.h"
#include "engine/change_handlers.h"
#include "engine/change_queue.h"
#include "services/engine_messages.h"

namespace qv::engine::handlers {

using script::IsTrue;

namespace {

constexpr const char* kOrigin = "Apply Changes Action";

// The result codes of an engine run.
enum Result { kError = -1, kCancelled = 0, kComplete = 1, kReboot = 2 };

const char* ResultText(int result) {
  switch (result) {
    case kCancelled: return "CANCEL";
    case kComplete: return "COMPLETE";
    case kReboot: return "REBOOT";
    default: return "ERROR";
  }
}

// NATIVE_LOGGING names the log of another installation, which this run replays.
bool ForeignLog(const std::string& logging) { return !logging.empty() && !text::EqualsNoCase(logging, "FALSE"); }

// The foreign log's folder goes once its installation is removed: its files and
// subfolders, in up to three passes for what a first pass could not remove.
void RemoveFolderOfLog(platform::FileSystem& files, const std::string& logBase) {
  const std::string folder = winpath::ExcludeTrailingBackslash(winpath::ExtractFilePath(logBase));
  for (int pass = 0; pass < 3 && files.FolderExists(folder); ++pass) files.DeleteTree(folder, true);
}

}  // namespace

void ApplyChanges(CommandContext& c) {
  auto& store = c.Store();
  if (!text::EqualsNoCase(store.Get("NATIVE_ENGINE"), "TRUE"))
    c.Fail("This setup engine cannot carry out \"Apply Changes\" with the Windows Installer engine yet");
  InstallEngine& engine = InstallEngineOf(c);
  NativeRunner& native = engine.Runner();
  const bool install = IsTrue(c.Param(3));
  const bool uninstall = IsTrue(c.Param(4));
  const std::string logging = store.Get("NATIVE_LOGGING");
  const bool foreign = uninstall && ForeignLog(logging);

  int result = kComplete;
  std::string error;
  auto run = [&](const char* kind) {
    const NativeRunResult r = native.RunOnWorker(c.Run(), kind, c.Line(), "");
    error = r.error;
    return r.result == 1;
  };
  if (uninstall) result = run(request::kUninstall) ? kComplete : kCancelled;
  if (install && IsTrue(store.Get("DELAYUNTIL_APPLYCHANGES"))) {
    if (run(request::kDelayedInstall)) {
      result = kComplete;
    } else {
      result = kCancelled;
      const std::string installError = error;
      RequestRollback(c);
      error = installError;
    }
  }
  if (error.empty() && result == kCancelled) error = c.Engine().messages.Text(services::msg::kSetupCancelled);
  if (result == kComplete && native.RebootNeeded()) result = kReboot;

  if (!error.empty()) store.SetVariable("LASTERROR", error, kOrigin);
  if (!c.Param(2).empty()) {
    c.EnsureVariable(c.Param(2));
    store.SetVariable(script::ResultName(c.Param(2)), ResultText(result), kOrigin);
    if (result == kReboot) store.SetVariable("REBOOTCOMPUTER", "TRUE", kOrigin);
  }
  if (foreign) {
    if (result == kComplete || result == kReboot) RemoveFolderOfLog(c.Machine().Files(), logging);
    store.SetVariable("NATIVE_ERROR", "PROMPT", "Native Foreign Log Processor");
    store.SetVariable("NATIVE_OVERWRITE", "PROMPT", "Compilation");
    store.SetVariable("NATIVE_OVERWRITE_OLDER", "FALSE", "Compilation");
    return;
  }
  if (result != kComplete && result != kReboot) return;
  // What this run changed can be taken back by the next uninstall.
  if (install || !uninstall) native.FlushUninstallLog();
}

}  // namespace qv::engine::handlers
