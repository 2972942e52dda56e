// Terminate Program: asks the windows of another program to close, as a user closing
// them would. Ten passes, each closing the topmost window whose class name and caption
// contain the given texts; nothing waits for the program to go.
#include "engine/change_handlers.h"
#include "script/system_command_scope.h"

namespace qv::engine::handlers {

void TerminateProgram(CommandContext& c) {
  const std::string caption = c.Normalized(1);
  const std::string className = c.Normalized(2);
  if (caption.empty() && className.empty()) return;
  auto& procs = c.Machine().Procs();
  for (int pass = 0; pass < 10; ++pass) {
    std::vector<platform::TopLevelWindow> windows;
    if (procs.ListTopLevelWindows(windows) != platform::kSuccess) return;
    for (const platform::TopLevelWindow& w : windows) {
      if (w.className.find(className) == std::string::npos || w.caption.find(caption) == std::string::npos) continue;
      procs.CloseTopLevelWindow(w.handle);
      break;
    }
  }
}

}  // namespace qv::engine::handlers
