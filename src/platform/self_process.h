#pragma once
// The running engine process itself: its file, its image and how it was started.
#include <optional>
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
  // The bytes of the executable's data resource (RCDATA) named `name` (the libraries the
  // engine carries and writes out when a command needs them); nothing when it has none.
  virtual std::optional<std::string> DataResource(const std::string& name) = 0;
};

}  // namespace qv::platform
