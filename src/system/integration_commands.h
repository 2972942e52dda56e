#pragma once
// Accounts, groups, shares and access control; web server administration; services, processes, restore points and scheduled tasks; shell integration.
#include "script/command_table.h"

namespace qv::system {

void RegisterIntegrationCommands(script::CommandTable& table);

}  // namespace qv::system
