#include "ui/message_commands.h"

#include "common/text.h"
#include "platform/user_interface.h"

namespace qv::ui {
namespace {

namespace mb = platform::mb;

uint32_t IconStyle(const std::string& icon) {
  if (icon == "1") return mb::kIconQuestion;
  if (icon == "2") return mb::kIconWarning;
  if (icon == "3") return mb::kIconError;
  return mb::kIconInformation;
}

uint32_t ButtonStyle(const std::string& buttons) {
  if (buttons == "0") return mb::kAbortRetryIgnore;
  if (buttons == "2") return mb::kOkCancel;
  if (buttons == "3") return mb::kRetryCancel;
  if (buttons == "4") return mb::kYesNo;
  if (buttons == "5") return mb::kYesNoCancel;
  return mb::kOk;
}

const char* AnswerText(int answer) {
  switch (answer) {
    case mb::kIdOk: return "OK";
    case mb::kIdCancel: return "CANCEL";
    case mb::kIdAbort: return "ABORT";
    case mb::kIdRetry: return "RETRY";
    case mb::kIdIgnore: return "IGNORE";
    case mb::kIdYes: return "YES";
    case mb::kIdNo: return "NO";
    default: return "";
  }
}

}  // namespace

void MessageBoxCommand(script::CommandContext& c) {
  const std::string caption = c.Store().ExpandVariables(c.Localized(1, 1));
  const std::string message = c.Store().ExpandVariables(c.Localized(2, 2));
  const std::string icon = c.Expanded(3);
  const uint32_t style = IconStyle(icon) | ButtonStyle(c.Expanded(4));
  if (c.Run().silent) return;
  c.EnsureVariable(c.Param(5));
  script::DialogHost* dialogs = c.Slots().dialogs;
  if (dialogs) dialogs->Attention(true, icon == "3");
  // Owned by the dialog shown without a modal loop; shown again without an owner when
  // that window cannot own it (there is none).
  int64_t owner = 0;
  text::ParseInt64(c.Store().Get("WINDOWHANDLE"), owner);
  int answer = c.Machine().Ui().ShowMessageBox(platform::WindowHandle(owner), message, caption, style);
  if (answer == 0 && owner != 0) answer = c.Machine().Ui().ShowMessageBox(0, message, caption, style);
  if (dialogs) dialogs->Attention(false, false);
  // A box the system could not show has no answer to store.
  if (answer != 0) c.SetResult(c.Param(5), AnswerText(answer));
}

}  // namespace qv::ui
