#pragma once
// The wizard's dialogs, as the interpreter and the commands see them.
#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::script {

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // "Display Dialog" of the script line `line`: the dialog loaded for it is prepared and
  // shown. Modal: waits and gives the result code (6 Next, 7 Back, 2 Cancel, 8 a custom
  // control, whose name `pressed` gets); not modal: gives 0 and the window in `window`.
  virtual int Display(size_t line, bool modal, std::string& pressed, uintptr_t& window) = 0;
  // "Hide Dialog": the dialog shown without a modal loop goes.
  virtual void HideDialog() = 0;
  // The window that owns the engine's message boxes: the dialog on show, else none (0).
  virtual uintptr_t ActiveWindow() = 0;
  // The dialog on show redraws its progress from PROGRESS and PROGRESSTEXT.
  virtual void RefreshProgress() = 0;
  // Before every line: a dialog shown without a modal loop follows PROGRESS and
  // PROGRESSTEXT when they changed since the last line.
  virtual void BeforeLine() = 0;
  // While a command waits for a worker, the dialog on show displays the worker's
  // progress (the KORV_ variables) instead of PROGRESS. Calls nest: the flag stays on
  // until every "on" has had its "off".
  virtual void SetWorkerBusy(bool busy) = 0;
  // The exit stage: the dialog windows go.
  virtual void FreeDialogs() = 0;
  // The taskbar button asks for attention (error: in the error state) around the
  // engine's message boxes and questions; off puts the saved progress state back.
  virtual void Attention(bool on, bool error) = 0;
};

}  // namespace qv::script
