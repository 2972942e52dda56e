#include "engine/change_queue.h"

#include "common/text.h"
#include "services/engine_messages.h"

namespace qv::engine {

using script::CommandContext;
using script::IsTrue;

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
  const bool uncancel = request.kind == request::kRollback && IsTrue(store.Get("KORV_IsCancelled"));
  if (uncancel) store.SetVariable("KORV_IsCancelled", "FALSE", kSpoolerOrigin);
  struct Recancel {
    script::VariableStore& store;
    bool on;
    ~Recancel() {
      if (on) store.SetVariable("KORV_IsCancelled", "TRUE", kSpoolerOrigin);
    }
  } recancel{store, uncancel};
  return engine.Runner().RunOnWorker(c.Run(), request.kind, c.Line(), request.record);
}

}  // namespace

bool SubmitNativeChange(CommandContext& c, const NativeRequest& request, bool delayed) {
  InstallEngine& engine = InstallEngineOf(c);
  if (delayed) {
    engine.Spool().Queue({request.kind, c.Line(), request.record, c.Run().targetPlatform}, request.weight);
    return true;
  }
  const NativeRunResult result = RunOnWorker(c, engine, request);
  auto& store = c.Store();
  if (result.cancelled) {
    if (!IsTrue(store.Get("ABORTEDONERROR")) && request.kind != request::kRollback && !c.Run().silent)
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
    return request.kind == request::kRollback;
  }
  return true;
}

void RequestRollback(CommandContext& c) {
  if (text::EqualsNoCase(c.Store().Get("NATIVE_ROLLBACK"), "FALSE")) return;
  SubmitNativeChange(c, {request::kRollback, "", 0}, false);
}

bool QueueChange(CommandContext& c, const NativeRequest& request, bool install) {
  const bool delayed = IsTrue(c.Store().Get("DELAYUNTIL_APPLYCHANGES"));
  InstallEngine& engine = InstallEngineOf(c);
  if (!delayed && install && engine.sourcesReachable && !engine.sourcesReachable(c.Run(), c.Line())) return false;
  if (SubmitNativeChange(c, request, delayed)) return true;
  RequestRollback(c);
  return false;
}

}  // namespace qv::engine
