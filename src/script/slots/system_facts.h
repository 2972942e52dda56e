#pragma once
// Facts of the machine that the run's first variables take from the system-information
// layer.
#include <string>

#include "platform/registry.h"

namespace qv::script {

class SystemFacts {
 public:
  virtual ~SystemFacts() = default;
  // The registered owner and organisation of Windows, read in the given registry view.
  virtual std::string RegisteredOwner(platform::RegView view) = 0;
  virtual std::string RegisteredOrganization(platform::RegView view) = 0;
};

}  // namespace qv::script
