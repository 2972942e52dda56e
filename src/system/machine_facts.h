#pragma once
// The run's first variables that come from the system-information layer.
#include "platform/platform.h"
#include "script/slots/system_facts.h"

namespace qv::system {

class MachineFacts final : public script::SystemFacts {
 public:
  explicit MachineFacts(platform::Platform& machine) : machine_(machine) {}
  std::string RegisteredOwner(platform::RegView view) override;
  std::string RegisteredOrganization(platform::RegView view) override;

 private:
  platform::Platform& machine_;
};

}  // namespace qv::system
