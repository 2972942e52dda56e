#pragma once
// The install engine as the variable commands see it today: the uninstall log follows
// NATIVE_LOGGING.
#include "platform/file_system.h"
#include "script/slots/change_engine.h"

namespace qv::engine {

class NativeChanges final : public script::ChangeEngine {
 public:
  explicit NativeChanges(platform::FileSystem& files) : files_(files) {}
  std::string SwitchNativeLog(const std::string& value) override;

 private:
  platform::FileSystem& files_;
};

// A log base path the uninstall log can use: a full path (a drive or a share) whose last
// name can name files and whose folder exists.
bool UsableLogBase(platform::FileSystem& files, const std::string& path);

}  // namespace qv::engine
