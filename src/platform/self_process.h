#pragma once
// The running engine process itself: its file, its image and how it was started.
#include <string>

namespace qv::platform {

class SelfProcess {
 public:
  virtual ~SelfProcess() = default;
  // Full path of the running executable.
  virtual std::string ExecutablePath() = 0;
  // The headers of the running executable's loaded image (DOS header, PE headers and
  // section table), from which the stub size is computed.
  virtual std::string ImageHeaders() = 0;
  // The raw command line, program path included.
  virtual std::string CommandLine() = 0;
};

}  // namespace qv::platform
