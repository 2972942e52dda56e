#pragma once
// The block commands (If ... End, While ... Wend, Repeat ... Until, Break, Continue,
// Label and GoTo Label, Wizard Loop, Terminate) and the lines that do nothing (comments,
// folding regions).
#include "script/command_table.h"

namespace qv::script {

void RegisterControlFlowCommands(CommandTable& table);

}  // namespace qv::script
