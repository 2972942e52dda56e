#pragma once
// "Display Dialog" and "Hide Dialog".
#include "script/command_context.h"

namespace qv::ui {

void DisplayDialogCommand(script::CommandContext& c);
void HideDialogCommand(script::CommandContext& c);

}  // namespace qv::ui
