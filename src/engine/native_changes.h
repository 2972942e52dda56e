#pragma once
// The uninstall log follows NATIVE_LOGGING.
#include <string>

#include "platform/file_system.h"

namespace qv::engine {

class NativeChanges final {
 public:
  explicit NativeChanges(platform::FileSystem& files) : files_(files) {}
  std::string SwitchNativeLog(const std::string& value);

 private:
  platform::FileSystem& files_;
};

// A log base path the uninstall log can use: a full path (a drive or a share) whose last
// name can name files and whose folder exists.
bool UsableLogBase(platform::FileSystem& files, const std::string& path);

}  // namespace qv::engine
