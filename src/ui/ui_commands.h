#pragma once
// The wizard's commands: dialogs, message boxes, balloons and tray, components.
#include "script/command_table.h"

namespace qv::ui {

void RegisterUiCommands(script::CommandTable& table);

}  // namespace qv::ui
