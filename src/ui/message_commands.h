#pragma once
// "MessageBox": a standard message box whose answer goes into a variable.
#include "script/command_context.h"

namespace qv::ui {

void MessageBoxCommand(script::CommandContext& c);

}  // namespace qv::ui
