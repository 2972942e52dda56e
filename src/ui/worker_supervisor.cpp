#include "ui/worker_supervisor.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "common/engine_error.h"
#include "script/progress_protocol.h"

namespace qv::ui {

namespace {
constexpr std::string_view kWatchdogOrigin = "Worker Watchdog";

// A prompt or other call a worker asked the main thread to make.
struct MainThreadCall {
  const std::function<void()>* call = nullptr;
  std::exception_ptr error;
  bool finished = false;
};

struct WorkerKilled : std::runtime_error {
  WorkerKilled() : std::runtime_error("The worker was stopped") {}
};

}  // namespace

struct WorkerSupervisor::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<bool> stop{false};
  std::atomic<bool> killed{false};
  bool returned = false;  // the worker's Execute has returned (or thrown)
  std::deque<MainThreadCall*> calls;
  std::unique_ptr<platform::Thread> thread;
  platform::TimerId timer = 0;

  bool Over() {
    std::lock_guard lock(mutex);
    return returned || killed;
  }
};

namespace {

// The worker's view of its run. It lives as long as the worker's thread does, which may
// be longer than the wait when the watchdog gave the worker up.
class Context final : public script::WorkerContext {
 public:
  Context(WorkerSupervisor& supervisor, std::shared_ptr<WorkerSupervisor::Shared> shared, platform::UserInterface& ui)
      : supervisor_(supervisor), shared_(std::move(shared)), ui_(ui) {}

  bool StopRequested() const override { return shared_->stop; }

  void Report(std::string_view text, int64_t minimum, int64_t maximum, int64_t position) override {
    // A killed worker has no say any more (a simulated thread may run on for a moment).
    if (!shared_->killed) supervisor_.Report(text, minimum, maximum, position);
  }

  void OnMainThread(const std::function<void()>& call) override {
    MainThreadCall request;
    request.call = &call;
    {
      std::unique_lock lock(shared_->mutex);
      if (shared_->killed) throw WorkerKilled();
      shared_->calls.push_back(&request);
      shared_->changed.notify_all();
    }
    ui_.Wake();
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [&request] { return request.finished; });
    if (request.error) std::rethrow_exception(request.error);
  }

 private:
  WorkerSupervisor& supervisor_;
  std::shared_ptr<WorkerSupervisor::Shared> shared_;
  platform::UserInterface& ui_;
};

}  // namespace

WorkerSupervisor::WorkerSupervisor(platform::Platform& machine, script::VariableStore& store)
    : machine_(machine), store_(store) {}

void WorkerSupervisor::Report(std::string_view text, int64_t minimum, int64_t maximum, int64_t position) {
  script::ReportProgress(store_, machine_.Time().TickCount(), text, minimum, maximum, position);
}

script::WorkerOutcome WorkerSupervisor::Run(std::shared_ptr<script::Worker> worker, const script::WorkerKind& kind,
                                            const script::WaitOptions& options) {
  auto shared = std::make_shared<Shared>();
  auto context = std::make_shared<Context>(*this, shared, machine_.Ui());
  platform::UserInterface& ui = machine_.Ui();
  shared->thread = machine_.Threading().Start([shared, context, worker, &ui] {
    try {
      worker->Execute(*context);
    } catch (...) {
      // A worker never takes the process down; it reports its failure in its own fields.
    }
    {
      std::lock_guard lock(shared->mutex);
      shared->returned = true;
      shared->changed.notify_all();
    }
    ui.Wake();
  });
  if (!shared->thread) throw EngineError("Unable to start a worker thread (" + std::string(kind.thread) + ")");

  script::WorkerOutcome outcome;
  struct Busy {
    script::DialogHost* dialogs;
    explicit Busy(script::DialogHost* d) : dialogs(d) {
      if (dialogs) dialogs->SetWorkerBusy(true);
    }
    ~Busy() {
      if (dialogs) dialogs->SetWorkerBusy(false);
    }
  } busy(dialogs_);
  while (!shared->Over()) {
    if (options.silent) {
      {
        std::unique_lock lock(shared->mutex);
        shared->changed.wait(lock, [&] { return shared->returned || !shared->calls.empty(); });
      }
      RunMainThreadCalls(*shared);
      continue;
    }
    ui.WaitMessage(shared->thread.get());
    RunMainThreadCalls(*shared);
    if (options.eachPass) options.eachPass();
    if (shared->Over()) break;
    if (script::IsTrue(store_.Get(script::progress::kIsCancelled))) {
      outcome.cancelled = true;
      if (kind.watchdog == script::Watchdog::Cancel)
        store_.SetVariable(script::progress::kLastActiveTick, store_.Get(script::progress::kLastDelegateTick),
                           kWatchdogOrigin);
      shared->stop = true;
      if (kind.watchdog != script::Watchdog::None) ArmWatchdog(*shared, kind);
    }
  }
  if (shared->timer) ui.StopTimer(shared->timer);
  shared->timer = 0;
  // A cancel that came as the worker ended (or, silent, while it ran) counts as well.
  if (script::IsTrue(store_.Get(script::progress::kIsCancelled))) outcome.cancelled = true;
  outcome.killed = shared->killed;
  return outcome;
}

void WorkerSupervisor::RunMainThreadCalls(Shared& shared) {
  for (;;) {
    MainThreadCall* request = nullptr;
    {
      std::lock_guard lock(shared.mutex);
      if (shared.calls.empty()) return;
      request = shared.calls.front();
      shared.calls.pop_front();
    }
    // A worker waiting for the user is not a hung worker: the call counts as a report
    // before and after.
    Report(script::progress::kHeartbeat, 0, 0, script::progress::kKeepPosition);
    try {
      (*request->call)();
    } catch (...) {
      request->error = std::current_exception();
    }
    Report(script::progress::kHeartbeat, 0, 0, script::progress::kKeepPosition);
    std::lock_guard lock(shared.mutex);
    request->finished = true;
    shared.changed.notify_all();
  }
}

// Enabling a timer that already runs does not restart its interval.
void WorkerSupervisor::ArmWatchdog(Shared& shared, const script::WorkerKind& kind) {
  if (shared.timer) return;
  shared.timer = machine_.Ui().StartTimer(kind.intervalMs, [this, &shared, &kind] { WatchdogTick(shared, kind); });
}

void WorkerSupervisor::WatchdogTick(Shared& shared, const script::WorkerKind& kind) {
  machine_.Ui().StopTimer(shared.timer);
  shared.timer = 0;
  if (kind.watchdog == script::Watchdog::Cancel) {
    const std::string lastReport = store_.Get(script::progress::kLastDelegateTick);
    if (store_.Get(script::progress::kLastActiveTick) != lastReport) {
      // The worker reported since the main thread last looked: it gets another interval.
      store_.SetVariable(script::progress::kLastActiveTick, lastReport, kWatchdogOrigin);
      ArmWatchdog(shared, kind);
      return;
    }
  }
  Kill(shared);
}

void WorkerSupervisor::Kill(Shared& shared) {
  {
    // The worker is killed while the main thread holds the store's lock, so that it never
    // dies inside the store and leaves the lock taken.
    auto hold = store_.Hold();
    shared.thread->Terminate();
  }
  std::lock_guard lock(shared.mutex);
  shared.killed = true;
  // A prompt the worker still waits for is never answered; it unwinds (a simulated
  // worker) or is gone already (a real one).
  for (MainThreadCall* request : shared.calls) {
    request->error = std::make_exception_ptr(WorkerKilled());
    request->finished = true;
  }
  shared.calls.clear();
  shared.changed.notify_all();
}

}  // namespace qv::ui
