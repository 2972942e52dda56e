/*
 * Sends a native-mode change either into the install engine's spool or straight to the native
 * engine's worker, then turns the outcome into whether the script run goes on. QueueChange is the
 * entry point: it reads DELAYUNTIL_APPLYCHANGES, acquires the sources of an install command run at
 * once, and calls SubmitNativeChange, which runs the change through RunOnWorker and applies the
 * cancel and failure rules. When SubmitNativeChange returns false, QueueChange calls
 * RequestRollback. KORV_IsCancelled, ABORTONERROR and ABORTEDONERROR in the run's store carry the
 * cancel state between these calls.
 */
#include "engine/change_queue.h"

#include "common/text.h"
#include "engine/change_kinds.h"
#include "engine/source_acquisition.h"
#include "services/engine_messages.h"

namespace qv::engine {

using script::CommandContext;
using script::IsTrue;

// The change slot must hold an InstallEngine; any other change engine there is reported through
// c.Fail.
InstallEngine& InstallEngineOf(CommandContext& c) {
  auto* engine = dynamic_cast<InstallEngine*>(&c.Slots().Changes());
  if (!engine) c.Fail("The install engine of this setup engine is missing");
  return *engine;
}

void ShowErrorMessage(CommandContext& c, const std::string& message) {
  const uintptr_t owner = c.Slots().dialogs ? c.Slots().dialogs->ActiveWindow() : 0;
  c.Machine().Ui().ShowMessageBox(owner, message, services::WindowCaption(c.Run().title, c.Run().logo),
                                  platform::mb::kOk | platform::mb::kIconError);
}

namespace {

constexpr const char* kCancelOrigin = "Cancel at Native Engine Time";
constexpr const char* kSpoolerOrigin = "Native Spooler";

NativeRunResult RunOnWorker(CommandContext& c, InstallEngine& engine, const NativeRequest& request) {
  auto& store = c.Store();
  // A rollback after a cancel must not be cancelled itself.
  const bool uncancel = request.kind == RequestKind::Rollback && IsTrue(store.Get("KORV_IsCancelled"));
  // Example: a cancel left KORV_IsCancelled TRUE. The rollback runs with it set to FALSE, and
  // Recancel's destructor sets it back to TRUE once RunOnWorker returns or throws.
  if (uncancel) store.SetVariable("KORV_IsCancelled", "FALSE", kSpoolerOrigin);
  struct Recancel {
    script::VariableStore& store;
    bool on;
    ~Recancel() {
      if (on) store.SetVariable("KORV_IsCancelled", "TRUE", kSpoolerOrigin);
    }
  } recancel{store, uncancel};
  return engine.Runner().RunOnWorker(c.Run(), request, c.Line());
}

}  // namespace

bool SubmitNativeChange(CommandContext& c, const NativeRequest& request, bool delayed) {
  InstallEngine& engine = InstallEngineOf(c);
  if (delayed) {
    engine.Spool().Queue({request.change, c.Line(), request.record, c.Run().targetPlatform}, request.weight);
    return true;
  }
  const NativeRunResult result = RunOnWorker(c, engine, request);
  auto& store = c.Store();
  // Only one cancel message is shown, because ABORTEDONERROR is TRUE after the first cancel. With
  // ABORTONERROR the run stops; otherwise it goes on with ABORTEDONERROR marked.
  if (result.cancelled) {
    if (!IsTrue(store.Get("ABORTEDONERROR")) && request.kind != RequestKind::Rollback && !c.Run().silent)
      ShowErrorMessage(c, c.Engine().messages.Text(services::msg::kSetupCancelled));
    if (IsTrue(store.Get("ABORTONERROR"))) return false;
    store.SetVariable("ABORTEDONERROR", "TRUE", kCancelOrigin);
    return true;
  }
  // The error prompt dealt with a failing change; an engine that broke down did not do
  // what was asked, and the run must not go on as if it had.
  if (result.result < 0) {
    c.Engine().trace.TraceLine("      " + result.error);
    if (!c.Run().silent)
      ShowErrorMessage(c,
                       result.error.empty() ? c.Engine().messages.Text(services::msg::kGeneralFailure) : result.error);
    // A failing rollback returns true, so QueueChange does not request yet another rollback.
    return request.kind == RequestKind::Rollback;
  }
  return true;
}

void RequestRollback(CommandContext& c) {
  if (text::EqualsNoCase(c.Store().Get("NATIVE_ROLLBACK"), "FALSE")) return;
  SubmitNativeChange(c, NativeRequest::Run(RequestKind::Rollback), false);
}

bool QueueChange(CommandContext& c, const NativeRequest& request) {
  const bool delayed = IsTrue(c.Store().Get("DELAYUNTIL_APPLYCHANGES"));
  InstallEngine& engine = InstallEngineOf(c);
  const bool install = request.change && request.change->install;
  // If the sources cannot be acquired, the run stops before anything is submitted, and no rollback
  // is requested.
  if (!delayed && install && !AcquireSources(c.Engine(), c.Run())) return false;
  if (SubmitNativeChange(c, request, delayed)) return true;
  RequestRollback(c);
  return false;
}

}  // namespace qv::engine
