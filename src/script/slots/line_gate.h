#pragma once
// A watcher of the run that may stop it before any line (a runner that drives the engine
// line by line, or stops it at a breakpoint).
#include <cstddef>

namespace qv::script {

class LineGate {
 public:
  virtual ~LineGate() = default;
  // Asked before every line; false ends the run (after the exit clean-up).
  virtual bool MayRun(size_t line) = 0;
};

}  // namespace qv::script
