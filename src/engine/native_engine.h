#pragma once
// The native engine of a run: starts each request on a TNativeThread worker through the
// worker supervisor and waits for it, and keeps what outlives one request (the uninstall
// log's pending entries, the progress maximum, the reboot-needed flag).
#include <functional>
#include <vector>

#include "engine/native_runner.h"
#include "engine/native_thread.h"
#include "engine/uninstall_log.h"
#include "script/engine_context.h"
#include "script/run_state.h"

namespace qv::engine {

class NativeEngine final : public NativeRunner {
 public:
  NativeEngine(script::EngineContext& engine, script::RunState& run);

  NativeRunResult RunOnWorker(const std::string& kind, size_t line, const std::string& record) override;

  // What DELAYEDINSTALL carries out: the change spool in queue order and its weight.
  using SpoolReader = std::function<void(std::vector<QueuedChange>& changes, uint64_t& weight)>;
  void SetSpoolReader(SpoolReader reader) { spool_ = std::move(reader); }

  UninstallLog& Log() { return log_; }
  bool RebootNeeded() const { return shared_.rebootNeeded; }
  // The payload size of the script, the progress maximum of single changes.
  void SetPayloadSize(uint64_t size) { shared_.progressMaximum = size; }
  void SetEngineCacheFolder(const std::string& folder) { shared_.engineCacheFolder = folder; }

 private:
  script::EngineContext& engine_;
  script::RunState& run_;
  UninstallLog log_;
  NativeRunShared shared_;
  SpoolReader spool_;
};

}  // namespace qv::engine
