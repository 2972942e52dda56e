#pragma once
// The native engine as the change handlers and Apply Changes start it: one request run
// on its worker (TNativeThread) while the main thread waits in the supervisor's loop.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/run_state.h"

namespace qv::engine {

struct ChangeKind;

// What a request asks of the native engine: one change, or a run over many.
enum class RequestKind : uint8_t {
  Change,          // one change record of its kind
  DelayedInstall,  // the changes the spool queued since the last delayed run
  Uninstall,       // the whole uninstall log, newest entry first
  Rollback,        // this run's entries not yet written to the log
};
// The request's name in the trace: "DELAYEDINSTALL", "UNINSTALL", "ROLLBACK"; a change's
// is its kind's.
std::string RequestName(RequestKind kind);

struct NativeRequest {
  RequestKind kind = RequestKind::Change;
  const ChangeKind* change = nullptr;  // a change: its row
  std::string record;                  // a change: its record as comma text
  uint64_t weight = 0;                 // a change: its spool weight when it is queued

  static NativeRequest Run(RequestKind kind) { return {kind, nullptr, {}, 0}; }
};

struct NativeRunResult {
  int result = 1;          // 1 success, 0 failure, -1 an unexpected exception
  std::string error;       // "General setup failure" after an exception
  bool cancelled = false;  // KORV_IsCancelled was true when the worker ended
};

class NativeRunner {
 public:
  virtual ~NativeRunner() = default;
  // Carries out one request met on `line`. The target platform of a single change is the
  // run's current one.
  virtual NativeRunResult RunOnWorker(const script::RunState& run, const NativeRequest& request, size_t line) = 0;
  // A file in use waits for the next restart (for the rest of the run).
  virtual bool RebootNeeded() const = 0;
  // Writes the uninstall log's pending entries to the log files at a base path.
  virtual void FlushUninstallLog(const std::string& base) = 0;
  // This setup's own native installation exists: its uninstall log, and a registration
  // that names this build.
  virtual bool InstalledNatively() = 0;
  // The files of an uninstall log exist at a base path.
  virtual bool LogsExist(const std::string& base) = 0;
};

}  // namespace qv::engine
