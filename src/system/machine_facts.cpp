/*
 * Answers the registered owner and organization through a SystemInfo built anew for each call in
 * the given view.
 */
#include "system/machine_facts.h"

#include "system/system_info.h"

namespace qv::system {

std::string MachineFacts::RegisteredOwner(platform::RegView view) {
  return SystemInfo(machine_, view).RegisteredOwner();
}

std::string MachineFacts::RegisteredOrganization(platform::RegView view) {
  return SystemInfo(machine_, view).RegisteredOrganization();
}

}  // namespace qv::system
