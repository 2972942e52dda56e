#pragma once
// A worker supervisor for tests of whole runs: each worker runs on the calling thread,
// and a cancel can be planted after a number of progress reports.
#include <functional>
#include <memory>
#include <string_view>

#include "script/slots/worker_runner.h"
#include "script/variable_store.h"

namespace qv::testing {

// Runs each worker on the calling thread. After `cancelAt` progress reports (counted over
// the whole run) the worker that made the last one is asked to stop and KORV_IsCancelled
// is set, as the wizard's Cancel button would.
class InlineSupervisor final : public script::WorkerRunner {
 public:
  explicit InlineSupervisor(script::VariableStore& store) : store_(store) {}

  int cancelAt = 0;  // 0: never
  int reports = 0;
  // Called before each worker starts.
  std::function<void()> beforeWorker;

  script::WorkerOutcome Run(std::shared_ptr<script::Worker> worker, const script::WorkerKind&,
                            const script::WaitOptions&) override {
    if (beforeWorker) beforeWorker();
    Context context(*this);
    worker->Execute(context);
    script::WorkerOutcome outcome;
    outcome.cancelled = script::IsTrue(store_.Get("KORV_IsCancelled"));
    return outcome;
  }
  void Report(std::string_view, int64_t, int64_t, int64_t) override {}

 private:
  class Context final : public script::WorkerContext {
   public:
    explicit Context(InlineSupervisor& owner) : owner_(owner) {}
    bool StopRequested() const override { return stop_; }
    void Report(std::string_view, int64_t, int64_t, int64_t) override {
      if (++owner_.reports != owner_.cancelAt) return;
      stop_ = true;
      owner_.store_.SetVariable("KORV_IsCancelled", "TRUE", "Sweep Cancel");
    }
    void OnMainThread(const std::function<void()>& call) override { call(); }

   private:
    InlineSupervisor& owner_;
    bool stop_ = false;
  };

  script::VariableStore& store_;
};

}  // namespace qv::testing
