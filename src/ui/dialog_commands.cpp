#include "ui/dialog_commands.h"

#include "common/text.h"
#include "ui/dialog_binding.h"

namespace qv::ui {
namespace {

// The text the script sees of a dialog's result; none for the worker's end signal.
std::optional<std::string> ResultText(int code, const std::string& pressed) {
  switch (code) {
    case result_code::kNotModal: return std::string("NOTMODAL");
    case result_code::kCancel: return std::string("CANCEL");
    case result_code::kNext: return std::string("NEXT");
    case result_code::kBack: return std::string("BACK");
    case result_code::kCustom: return text::UpperCase(pressed);
    default: return std::nullopt;
  }
}

}  // namespace

void DisplayDialogCommand(script::CommandContext& c) {
  // The skip condition: the dialog is not shown at all when the variable's flag has the
  // skip value; a Wizard Loop then goes on in the same direction.
  const std::string skip = c.Param(4);
  if (!skip.empty()) {
    std::string name = script::StripReference(skip);
    if (name.empty()) name = skip;
    if (script::IsTrue(c.Store().GetVariable(name)) == script::IsTrue(c.Param(6))) return;
  }
  const bool modal = c.Run().wizardMode || script::IsTrue(c.Param(3));
  std::string pressed;
  uintptr_t window = 0;
  const int code = c.Slots().Dialogs().Display(c.Line(), modal, pressed, window);
  c.Store().SetVariable("WINDOWHANDLE", std::to_string(window), "Display Dialog");
  const std::string result = c.Param(2);
  if (!result.empty()) {
    c.EnsureVariable(result);
    if (auto shown = ResultText(code, pressed)) c.SetResult(result, *shown);
  }
  if (c.Run().wizardMode) {
    if (code == result_code::kNext) c.Run().wizardDirection = 1;
    if (code == result_code::kBack) c.Run().wizardDirection = -1;
    if (code == result_code::kCancel) c.Run().wizardDirection = 0;
  }
}

void HideDialogCommand(script::CommandContext& c) {
  c.Slots().Dialogs().HideDialog();
  c.Store().SetVariable("WINDOWHANDLE", "0", "Hide Dialog");
}

}  // namespace qv::ui
