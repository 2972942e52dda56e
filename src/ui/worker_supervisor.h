#pragma once
// The worker supervisor: runs each worker on its own thread and waits for it on the main
// thread, as the main form's watchdog timers do. While it waits it handles window
// messages (in a silent run it only waits), runs the prompts the worker sends to the main
// thread, and watches the cancel flag. After a cancel it asks the worker to stop and arms
// the watchdog of the worker's kind: a cancel watchdog kills the worker at the first tick
// at which it has not reported since the main thread last looked; a run time-out kills
// it at its first tick.
#include <memory>

#include "platform/platform.h"
#include "script/slots/dialog_host.h"
#include "script/slots/worker_runner.h"
#include "script/variable_store.h"

namespace qv::ui {

class WorkerSupervisor final : public script::WorkerRunner {
 public:
  WorkerSupervisor(platform::Platform& machine, script::VariableStore& store);

  script::WorkerOutcome Run(std::shared_ptr<script::Worker> worker, const script::WorkerKind& kind,
                            const script::WaitOptions& options) override;
  void Report(std::string_view text, int64_t minimum, int64_t maximum, int64_t position) override;
  // While a worker runs, the dialog on show displays its progress.
  void SetDialogs(script::DialogHost* dialogs) { dialogs_ = dialogs; }

  // One worker run's shared state (defined with the supervisor).
  struct Shared;

 private:
  void RunMainThreadCalls(Shared& shared);
  void ArmWatchdog(Shared& shared, const script::WorkerKind& kind);
  void WatchdogTick(Shared& shared, const script::WorkerKind& kind);
  void Kill(Shared& shared);

  platform::Platform& machine_;
  script::VariableStore& store_;
  script::DialogHost* dialogs_ = nullptr;
};

}  // namespace qv::ui
