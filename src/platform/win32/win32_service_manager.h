#pragma once
// The service control manager of the real system (advapi32), opened for each call.
#include "platform/service_manager.h"

namespace qv::platform::win32 {

class Win32ServiceManager final : public ServiceManager {
 public:
  ErrorCode Create(const ServiceDefinition& definition) override;
  ErrorCode Delete(const std::string& name) override;
  ErrorCode Start(const std::string& name, const std::vector<std::string>& arguments) override;
  ErrorCode Stop(const std::string& name) override;
  ErrorCode QueryState(const std::string& name, uint32_t& state) override;
};

}  // namespace qv::platform::win32
