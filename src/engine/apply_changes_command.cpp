// Apply Changes with the native engine: the setup's sources found for a maintenance
// install, the unpin pass, the uninstall (a replay of the uninstall log) and the delayed
// install (the change spool) with the rollback after a failure, the result in the result
// variable and LASTERROR, and the installation recorded (or its record removed).
#include "common/text.h"
#include "common/win_path.h"
#include "engine/change_handlers.h"
#include "engine/change_queue.h"
#include "engine/installation_record.h"
#include "engine/product_bootstrap.h"
#include "engine/source_acquisition.h"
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

// The folder of the installed setup's cached executable, from its installed-programs
// entry (empty when there is none), or the cache folder given on the command line.
std::string PreviousEngineFolder(CommandContext& c) {
  auto& store = c.Store();
  std::string folder;
  const bool allUsers = IsTrue(store.Get("ALLUSERS")) || !c.Machine().Os().Version().IsNtFamily();
  platform::RegValue value;
  if (c.Machine().Reg().ReadValue(allUsers ? platform::RegRoot::LocalMachine : platform::RegRoot::CurrentUser,
                                  kUninstallKey + store.Get("TITLE"), "UninstallString", value,
                                  platform::RegView::Default) == platform::kSuccess) {
    folder = winpath::ExtractFilePath(ProgramOfCommand(value.AsString()));
  }
  const std::string& override = c.Engine().startup.commandLine.packagePath;
  if (!override.empty()) folder = winpath::IncludeTrailingBackslash(override);
  return folder;
}

// The result variable gets CANCEL and LASTERROR says why, when the sources of a
// maintenance install are gone and the user did not find them. False then.
bool SourcesAvailable(CommandContext& c, bool install) {
  auto& store = c.Store();
  auto& files = c.Machine().Files();
  InstallEngine& engine = InstallEngineOf(c);
  const int mediaMode = c.Engine().script.Sections().mediaMode;
  const std::string productCode = store.Get("PRODUCTCODE");
  const std::string data = store.Get("DATADIR");
  if (mediaMode == 3 && !HoldsSourceMarker(files, engine.previousEngineFolder, productCode) &&
      HoldsSourceMarker(files, data, productCode))
    engine.previousEngineFolder = data;
  const bool missing = mediaMode == 3 ? !HoldsSourceMarker(files, engine.previousEngineFolder, productCode)
                                      : !HoldsSourceMarker(files, data, productCode);
  if (!missing || !IsTrue(store.Get("MAINTENANCE")) || mediaMode == 2 || !install) return true;
  if (std::optional<std::string> found = LocateSources(c.Engine(), c.Run())) {
    store.SetVariable("DATADIR", *found, kOrigin);
    return true;
  }
  store.SetVariable("LASTERROR", kSourcesNotFound, kOrigin);
  if (!c.Param(2).empty()) {
    c.EnsureVariable(c.Param(2));
    store.SetVariable(script::ResultName(c.Param(2)), ResultText(kCancelled), kOrigin);
  }
  return false;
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
  const bool delayed = IsTrue(store.Get("DELAYUNTIL_APPLYCHANGES"));

  engine.previousEngineFolder.clear();
  if (delayed) engine.previousEngineFolder = PreviousEngineFolder(c);
  if (!SourcesAvailable(c, install)) return;

  // The package learns the language the user chose (its property list is the
  // installation's too).
  if (const uint16_t language = services::LanguageId(store.Get("LANGUAGE")))
    engine.SetInstallerProperty("ProductLanguage", std::to_string(language));
  // The pins of the installed product go before anything changes; an install that
  // succeeds pins its own shortcuts again.
  if (!foreign) engine.PinPass(false, engine.LoadedPinRecords());
  int result = kComplete;
  std::string error;
  auto run = [&](RequestKind kind) {
    const NativeRunResult r = native.RunOnWorker(c.Run(), NativeRequest::Run(kind), c.Line());
    error = r.error;
    return r.result == 1;
  };
  if (uninstall) result = run(RequestKind::Uninstall) ? kComplete : kCancelled;
  if (install && delayed) {
    if (run(RequestKind::DelayedInstall)) {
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
  InstallationRecord* record = engine.Record();
  if (!record) {
    // Without a record to write (a run that keeps no installation) the log still goes
    // where the next uninstall finds it.
    if (install || !uninstall)
      native.FlushUninstallLog(winpath::IncludeTrailingBackslash(store.Get("ENGINECACHE")) + store.Get("PRODUCTCODE"));
    return;
  }
  if (install || !uninstall)
    record->Record(c.Run(), engine, true);
  else
    record->Remove(c.Run(), true);
}

// A patch is the Installer's to apply; the native engine has none and says so through
// the result.
void ApplyPatch(CommandContext& c) {
  auto& store = c.Store();
  if (!text::EqualsNoCase(store.Get("NATIVE_ENGINE"), "TRUE"))
    c.Fail("This setup engine cannot carry out \"Apply Patch\" with the Windows Installer engine yet");
  if (c.Param(1).empty()) return;
  c.EnsureVariable(c.Param(1));
  store.SetVariable(script::ResultName(c.Param(1)), ResultText(kError), "Apply Patch Action");
}

}  // namespace qv::engine::handlers
