#pragma once
// The process environment and the user's temporary folder.
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace qv::platform {

class Environment {
 public:
  virtual ~Environment() = default;
  // The user's temporary folder with a trailing backslash (the system's answer, which
  // may name a folder that does not exist yet).
  virtual std::string TempFolder() = 0;
  // ExpandEnvironmentStrings: every %NAME% of a defined variable replaced by its value;
  // the rest stays as written.
  virtual std::string Expand(std::string_view text) = 0;
  // The process's environment block: its NAME=value entries in the system's order.
  virtual std::vector<std::string> Block() = 0;
  // GetTempFileName with unique number 0: creates a new empty file `prefix` + four hex
  // digits + ".tmp" in `folder` and gives its full path.
  virtual ErrorCode CreateTempFile(const std::string& folder, const std::string& prefix, std::string& path) = 0;
  // Tells every top-level window that the environment in the registry changed (the
  // setting-change message with the text "Environment"), so that Explorer starts new
  // programs with it. A hung window is skipped, not waited for.
  virtual void BroadcastEnvironmentChange() = 0;
};

}  // namespace qv::platform
