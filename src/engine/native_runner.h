#pragma once
// The native engine as the change handlers and Apply Changes start it: one request run
// on its worker (TNativeThread) while the main thread waits in the supervisor's loop.
#include <cstddef>
#include <string>

#include "script/run_state.h"

namespace qv::engine {

// The request kinds besides the commands' own names.
namespace request {
inline constexpr const char* kUninstall = "UNINSTALL";
inline constexpr const char* kDelayedInstall = "DELAYEDINSTALL";
inline constexpr const char* kRollback = "ROLLBACK";
}  // namespace request

struct NativeRunResult {
  int result = 1;          // 1 success, 0 failure, -1 an unexpected exception
  std::string error;       // "General setup failure" after an exception
  bool cancelled = false;  // KORV_IsCancelled was true when the worker ended
};

class NativeRunner {
 public:
  virtual ~NativeRunner() = default;
  // Carries out one request: the change `record` (a comma text) of the command `kind`
  // met on `line`, or one of the request kinds above with an empty record. The target
  // platform of a single change is the run's current one.
  virtual NativeRunResult RunOnWorker(const script::RunState& run, const std::string& kind, size_t line,
                                      const std::string& record) = 0;
  // A file in use waits for the next restart (for the rest of the run).
  virtual bool RebootNeeded() const = 0;
  // Writes the uninstall log's pending entries to the log files at a base path.
  virtual void FlushUninstallLog(const std::string& base) = 0;
};

}  // namespace qv::engine
