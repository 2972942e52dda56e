#pragma once
// The native engine of a run: starts each request on a TNativeThread worker through the
// worker supervisor and waits for it, and keeps what outlives one request (the uninstall
// log's pending entries, the progress maximum, the reboot-needed flag).
#include <cstddef>
#include <cstdint>

#include "engine/change_spool.h"
#include "engine/native_runner.h"
#include "engine/native_thread.h"
#include "engine/uninstall_log.h"
#include "script/engine_context.h"

namespace qv::engine {

class NativeEngine final : public NativeRunner {
 public:
  NativeEngine(script::EngineContext& engine, UninstallLog::CacheBase cacheBase);

  NativeRunResult RunOnWorker(const script::RunState& run, const NativeRequest& request, size_t line) override;

  // The change spool that DELAYEDINSTALL carries out; each delayed run takes the changes
  // queued since the one before.
  void SetSpool(const ChangeSpool& spool) { spool_ = &spool; }

  bool RebootNeeded() const override { return shared_.rebootNeeded; }
  void FlushUninstallLog(const std::string& base) override { log_.Flush(base); }
  bool InstalledNatively() override { return log_.InstalledNatively(); }
  bool LogsExist(const std::string& base) override { return log_.LogsExist(base); }

  UninstallLog& Log() { return log_; }

 private:
  script::EngineContext& engine_;
  UninstallLog log_;
  NativeRunShared shared_;
  const ChangeSpool* spool_ = nullptr;
  size_t spoolDone_ = 0;
  uint64_t spoolWeightDone_ = 0;
};

}  // namespace qv::engine
