#pragma once
// The engine's workers and the one supervisor that runs them. Long work runs on one
// worker thread at a time while the main thread waits for it, handling window messages;
// the worker reports progress through the reserved KORV_ variables and asks the user
// through prompts the supervisor runs on the main thread. After a cancel, the worker
// kind's watchdog gives a worker that stopped reporting five seconds before it is
// killed; the program runners get a run time-out instead.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace qv::script {

// What a worker sees of its supervisor, from its own thread.
class WorkerContext {
 public:
  virtual ~WorkerContext() = default;
  // The cooperative stop request, set on a cancel.
  virtual bool StopRequested() const = 0;
  // Publishes progress (see ReportProgress); every report is a heartbeat.
  virtual void Report(std::string_view text, int64_t minimum, int64_t maximum, int64_t position) = 0;
  // Runs `call` on the main thread (a prompt, a dialog) and waits for it; an exception
  // it throws comes back here.
  virtual void OnMainThread(const std::function<void()>& call) = 0;
};

// A worker is a class with one Execute, run once on its own thread. What it produces it
// keeps in its own fields, which the waiting command reads after a run that ended (not
// after one that was killed).
class Worker {
 public:
  virtual ~Worker() = default;
  virtual void Execute(WorkerContext& context) = 0;
};

// What ends a wait that a cancel could not end by itself.
enum class Watchdog {
  // Killed at the first tick at which no report arrived since the main thread last
  // looked.
  Cancel,
  // Killed at the first tick after the cancel: the program runners, whose child process
  // keeps running.
  RunTimeout,
  // Never killed: the wait ends when the worker does (the Games Explorer call, which
  // neither reports nor stops and has no timer on the main form).
  None,
};

// A kind of worker with its watchdog, one per row of the main form's worker table.
struct WorkerKind {
  std::string_view thread;  // the worker's class, for the trace and the notes
  std::string_view timer;   // the main form's timer that watches it
  Watchdog watchdog;
  uint32_t intervalMs = 5000;
};

namespace worker_kind {
inline constexpr WorkerKind kNativeEngine{"TNativeThread", "spoolTimer", Watchdog::Cancel};
inline constexpr WorkerKind kDirectExtract{"TDirectExtractMedia", "tdemTimer", Watchdog::Cancel};
inline constexpr WorkerKind kFindAllFiles{"TFindAllFilesThread", "tfafTimer", Watchdog::Cancel};
inline constexpr WorkerKind kExtractMedia{"TExtractMedia", "thxTimer", Watchdog::Cancel};
inline constexpr WorkerKind kGrabMedia{"TGrabMedia", "thyTimer", Watchdog::Cancel};
inline constexpr WorkerKind kCopyMedia{"TCopyMedia", "thzTimer", Watchdog::Cancel};
inline constexpr WorkerKind kPlugIn{"TScriptThread", "plugTimer", Watchdog::Cancel};
inline constexpr WorkerKind kRunApp{"TRunApp", "traTimer", Watchdog::RunTimeout};
inline constexpr WorkerKind kRunAs{"TRunAs", "traxTimer", Watchdog::RunTimeout};
inline constexpr WorkerKind kGameUx{"TGameUX", "", Watchdog::None};
}  // namespace worker_kind

struct WaitOptions {
  // A silent run waits for the worker without handling window messages; it reads the
  // cancel flag once, after the worker ended.
  bool silent = false;
  // Runs on the main thread after every message the wait handled (a command publishing
  // PROGRESS, say).
  std::function<void()> eachPass;
};

struct WorkerOutcome {
  bool cancelled = false;  // KORV_IsCancelled was true during (or at the end of) the wait
  bool killed = false;     // the watchdog or the time-out ended the worker
};

// The workers slot: runs a worker and waits for it (the supervisor, ui::WorkerSupervisor).
class WorkerRunner {
 public:
  virtual ~WorkerRunner() = default;
  // Runs the worker on its own thread and waits for it on the calling (main) thread.
  // Throws EngineError when no thread can be started.
  virtual WorkerOutcome Run(std::shared_ptr<Worker> worker, const WorkerKind& kind, const WaitOptions& options) = 0;
  // Publishes progress from any thread (see ReportProgress).
  virtual void Report(std::string_view text, int64_t minimum, int64_t maximum, int64_t position) = 0;
};

}  // namespace qv::script
