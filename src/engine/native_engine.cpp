/*
 * Runs each native request on a fresh NativeThread worker through the worker supervisor and turns
 * the outcome into a NativeRunResult; the uninstall log and the shared run state live in the
 * engine across requests.
 */
#include "engine/native_engine.h"

#include <memory>

#include "script/slots/worker_runner.h"

namespace qv::engine {

NativeEngine::NativeEngine(script::EngineContext& engine, UninstallLog::CacheBase cacheBase)
    : engine_(engine), log_(engine.platform, engine.store, std::move(cacheBase)) {}

NativeRunResult NativeEngine::RunOnWorker(const script::RunState& run, const NativeRequest& asked, size_t line) {
  WorkerRequest request;
  request.asked = asked;
  request.line = line;
  request.platform = run.targetPlatform;
  request.silent = run.silent;
  // A delayed run gets only the spool entries and weight added since the previous run. For
  // example, a first run over 3 entries of weight 300, followed by a spool grown to 5 entries of
  // weight 500, hands over entries 3 and 4 with weight 200.
  if (asked.kind == RequestKind::DelayedInstall && spool_) {
    request.spool.assign(spool_->entries.begin() + std::ptrdiff_t(spoolDone_), spool_->entries.end());
    request.spoolWeight = spool_->weight - spoolWeightDone_;
    spoolDone_ = spool_->entries.size();
    spoolWeightDone_ = spool_->weight;
  }
  // Both shared values are refreshed before every request, so a changed ENGINECACHE takes effect
  // on the next one.
  shared_.engineCacheFolder = engine_.store.Get("ENGINECACHE");
  // Single changes run against the payload size of the script.
  shared_.progressMaximum = uint64_t(engine_.script.Sections().totalPayloadSize);
  auto worker = std::make_shared<NativeThread>(engine_, shared_, log_, std::move(request));
  script::WaitOptions options;
  options.silent = run.silent;
  const script::WorkerOutcome outcome = engine_.slots.Workers().Run(worker, script::worker_kind::kNativeEngine, options);
  NativeRunResult result;
  result.cancelled = outcome.cancelled;
  // A worker the watchdog had to kill did not finish its change.
  result.result = outcome.killed ? 0 : worker->Result();
  result.error = outcome.killed ? std::string() : worker->Error();
  return result;
}

std::string RequestName(RequestKind kind) {
  switch (kind) {
    case RequestKind::DelayedInstall:
      return "DELAYEDINSTALL";
    case RequestKind::Uninstall:
      return "UNINSTALL";
    case RequestKind::Rollback:
      return "ROLLBACK";
    case RequestKind::Change:
      break;
  }
  return {};
}

}  // namespace qv::engine
