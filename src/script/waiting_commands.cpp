/*
 * These are the steps shared by commands that wait on a worker. Wait options follow the run's
 * silent flag. A cancelled wait tells the user, then either rolls back and leaves the run or marks
 * it aborted and carries on.
 */
#include "script/waiting_commands.h"

#include "services/engine_messages.h"

namespace qv::script {

WaitOptions WaitOptionsOf(CommandContext& c) {
  WaitOptions options;
  options.silent = c.Run().silent;
  return options;
}

bool EndWaitOnCancel(CommandContext& c, std::string_view origin) {
  VariableStore& store = c.Store();
  // After the first cancel, ABORTEDONERROR is TRUE, so later cancels show no further message.
  if (!IsTrue(store.Get("ABORTEDONERROR")) && !c.Run().silent) {
    const uintptr_t owner = c.Slots().dialogs ? c.Slots().dialogs->ActiveWindow() : 0;
    c.Machine().Ui().ShowMessageBox(owner, c.Engine().messages.Text(services::msg::kSetupCancelled),
                                    services::WindowCaption(c.Run().title, c.Run().logo),
                                    platform::mb::kOk | platform::mb::kIconError);
  }
  if (IsTrue(store.Get("ABORTONERROR"))) {
    // The setup is aborted with what it changed taken back; the run ends after this line.
    if (c.Slots().changes) c.Slots().changes->RollBackAbortedRun(c);
    c.Run().leaveLoop = true;
    return true;
  }
  store.SetVariable("ABORTEDONERROR", "TRUE", origin);
  return false;
}

}  // namespace qv::script
