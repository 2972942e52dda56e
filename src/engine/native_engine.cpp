#include "engine/native_engine.h"

#include <memory>

#include "script/slots/worker_supervisor.h"

namespace qv::engine {

NativeEngine::NativeEngine(script::EngineContext& engine, script::RunState& run)
    : engine_(engine), run_(run), log_(engine.platform, engine.store) {}

NativeRunResult NativeEngine::RunOnWorker(const std::string& kind, size_t line, const std::string& record) {
  NativeRequest request;
  request.kind = kind;
  request.record = record;
  request.line = line;
  request.platform = run_.targetPlatform;
  request.silent = run_.silent;
  if (kind == request::kDelayedInstall && spool_) spool_(request.spool, request.spoolWeight);
  auto worker = std::make_shared<NativeThread>(engine_, shared_, log_, std::move(request));
  script::WaitOptions options;
  options.silent = run_.silent;
  const script::WorkerOutcome outcome = engine_.slots.Workers().Run(worker, script::worker_kind::kNativeEngine, options);
  NativeRunResult result;
  result.cancelled = outcome.cancelled;
  // A worker the watchdog had to kill did not finish its change.
  result.result = outcome.killed ? 0 : worker->Result();
  result.error = outcome.killed ? std::string() : worker->Error();
  return result;
}

}  // namespace qv::engine
