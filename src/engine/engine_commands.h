#pragma once
// The system-changing commands, Install Files, Apply Changes with patches and restarts, and the plug-in commands.
#include "script/command_table.h"

namespace qv::engine {

void RegisterEngineCommands(script::CommandTable& table);

}  // namespace qv::engine
