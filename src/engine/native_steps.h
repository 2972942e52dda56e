#pragma once
// What a change and a reverse action use of the running native engine: progress, the
// error prompt, the trace, the target platform and the run-wide reboot flag. The native
// engine's worker implements it; the uninstall log's replay and the actions take it.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "script/variable_store.h"

namespace qv::engine {

// The answer of the error prompt (or of NATIVE_ERROR in its stead).
enum class ErrorAnswer { Retry, Ignore, Abort };

class NativeSteps {
 public:
  virtual ~NativeSteps() = default;

  virtual platform::Platform& Machine() = 0;
  virtual script::VariableStore& Store() = 0;
  // One line of the trace log, as given (the caller indents it).
  virtual void Trace(std::string_view line) = 0;

  // A progress step: NATIVE_PROGRESS grows by the weight (none for the engine's internal
  // calls) and the wizard's progress is published with the text ("$IGNORE$" keeps the
  // shown text). False when the worker was asked to stop.
  virtual bool Progress(std::string_view text, uint64_t weight) = 0;

  // The error prompt with a message built by the caller; a code other than 0 also writes
  // the message to the trace. NATIVE_ERROR answers in the user's stead when it says so.
  virtual ErrorAnswer AskOnError(const std::string& message, int64_t code) = 0;
  // The prompt for a failing system call: the system's text for the code, two line
  // breaks, then the object the call was about.
  ErrorAnswer AskOnFailure(platform::ErrorCode code, const std::string& object) {
    return AskOnError(Machine().ErrorText(code) + "\r\n\r\n" + object, int64_t(code));
  }

  // The target platform ("Win32", "x64" or "ia64") of the change or log entry being
  // carried out; it decides the registry view (and, set by the caller's scope, the
  // file-system redirection).
  virtual const std::string& TargetPlatform() const = 0;
  virtual void SetTargetPlatform(const std::string& platform) = 0;
  virtual platform::RegView RegistryView() = 0;

  // The progress maximum: the payload size, replaced for a delayed run by the spool
  // weight and for a replay by the weight of the log.
  virtual uint64_t ProgressMaximum() const = 0;
  virtual void SetProgressMaximum(uint64_t maximum) = 0;

  // A file that could only be dealt with at the next restart: the run needs one.
  virtual void SetRebootNeeded() = 0;
  // Tells the running programs that the environment variables changed (no waiting).
  virtual void NotifyEnvironmentChange() = 0;
};

}  // namespace qv::engine
