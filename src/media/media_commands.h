#pragma once
// Web media blocks and the commands that run programs.
#include "script/command_table.h"

namespace qv::media {

void RegisterMediaCommands(script::CommandTable& table);

}  // namespace qv::media
