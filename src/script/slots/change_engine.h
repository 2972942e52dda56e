#pragma once
// The change handlers and the native engine, as the interpreter and the variable
// commands see them.
#include <string>

namespace qv::script {

struct RunState;
class CommandContext;

class ChangeEngine {
 public:
  virtual ~ChangeEngine() = default;
  // NATIVE_LOGGING gets a new value: the uninstall log follows it. Returns the value to
  // store: "FALSE" (logging off) and empty (the cache folder's log) as given, a usable
  // log base path as given, anything else empty.
  virtual std::string SwitchNativeLog(const std::string& value) = 0;
  // Before the first line, after the bootstrap: the run's change state starts (every
  // Installer component off).
  virtual void PrepareRun(RunState& run) = 0;
  // The setup is aborted (a cancel with ABORTONERROR): with the native engine, what this
  // run changed is taken back, unless NATIVE_ROLLBACK is "FALSE".
  virtual void RollBackAbortedRun(CommandContext& c) = 0;
};

}  // namespace qv::script
