#pragma once
// Steps every command shares that waits for a worker.
#include <string_view>

#include "script/command_context.h"

namespace qv::script {

// The wait of the line's command: silent when the run is.
WaitOptions WaitOptionsOf(CommandContext& c);

// After a wait the user cancelled: unless the setup is silent or already aborted on an
// error, "Setup cancelled" is shown; then with ABORTONERROR what the run changed is
// rolled back and the run ends (true: the command stops here), otherwise ABORTEDONERROR becomes "TRUE" with the origin naming
// the place ("Cancel at Run-Program Time") and the command goes on (false).
bool EndWaitOnCancel(CommandContext& c, std::string_view origin);

}  // namespace qv::script
