#pragma once
// The dialog host: the pool of the wizard's dialogs, one window for every "Display
// Dialog" line of the script, made at start-up and kept to the end of the run. It
// prepares a dialog from the variables, shows it modal (waiting in the main thread's
// message loop until a button role ends it) or not, places it where the last one stood
// (or centred when its size differs), shows the next page before it hides the last,
// carries the workers' progress into the dialog on show, and answers the interpreter
// through its slot.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/platform.h"
#include "script/engine_context.h"
#include "script/slots/dialog_host.h"
#include "ui/dialog_binding.h"
#include "ui/dialog_model.h"
#include "ui/dialog_window.h"

namespace qv::ui {

class DialogPool final : public script::DialogHost, public platform::WindowEventSink, private DialogServices {
 public:
  // Initialise dialogs: the pool starts empty, the first dialog is centred.
  explicit DialogPool(script::EngineContext& engine);
  ~DialogPool() override;
  DialogPool(const DialogPool&) = delete;
  DialogPool& operator=(const DialogPool&) = delete;

  // Load dialog: the dialog file (support folder + name + ".dfm") and its field rules
  // (the same name + ".zelf") of the script line `line`. A file that is missing or does
  // not read is an EngineError naming the file and the place.
  void Load(size_t line, const std::string& dialogName);
  // Every "Display Dialog" line that is not switched off, in line order; `loaded` is told
  // after each (the initialisation window counts them).
  void LoadAll(const std::function<void()>& loaded = {});
  size_t Count() const { return pool_.size(); }

  // The slot.
  int Display(size_t line, bool modal, std::string& pressed, uintptr_t& window) override;
  void HideDialog() override;
  uintptr_t ActiveWindow() override;
  void RefreshProgress() override;
  void BeforeLine() override;
  // Nested calls count: a media fetch holds the flag around the workers it runs.
  void SetWorkerBusy(bool busy) override { workerBusy_ = busy ? workerBusy_ + 1 : std::max(workerBusy_ - 1, 0); }
  void FreeDialogs() override;
  void Attention(bool on, bool error) override;

  // Refresh progress: the progress controls of the dialog on show; "$KORV$" takes the
  // values the workers published. Gives the cancel state.
  bool RefreshProgress(const std::string& text, bool cancelRequest, int64_t minimum, int64_t maximum,
                       int64_t position);

  // The dialog of a line, for tests and the sandbox runner.
  DialogModel* ModelOf(size_t line);
  platform::WindowHandle WindowOf(size_t line);

  void OnWindowEvent(const platform::WindowEvent& event) override;

 private:
  struct Dialog {
    std::unique_ptr<DialogModel> model;
    std::unique_ptr<DialogBinding> binding;
    std::unique_ptr<DialogWindow> window;
    platform::TimerId refreshTimer = 0;
  };
  Dialog* Find(const std::string& key);
  Dialog* ByWindow(platform::WindowHandle window);
  int Show(const std::string& key, bool modal, std::string& pressed);
  void Place(Dialog& d);
  void Bring(Dialog& d, bool modal);
  void Unbind(const std::string& key);
  void RefreshTick(const std::string& key);

  // DialogServices of the binding.
  bool ConfirmCancel(DialogModel& dialog) override;
  std::optional<std::string> BrowseForFolder(DialogModel& dialog) override;
  TextMetrics Metrics(Component& memo) override;

  script::EngineContext& engine_;
  platform::Platform& machine_;
  BindingRun run_;
  std::map<std::string, Dialog> pool_;
  std::string currentKey_;       // the dialog shown without a modal loop
  std::string lastDisplayed_;    // the key of the last "Display Dialog"
  std::string pendingUnbind_;    // a modal dialog still on screen
  platform::WindowHandle onScreen_ = 0;
  platform::WindowHandle lastUnbound_ = 0;
  platform::WindowHandle nonModal_ = 0;
  bool recentre_ = true;
  platform::Rect last_;
  int workerBusy_ = 0;
  // What the line loop last published of PROGRESS and PROGRESSTEXT.
  std::string publishedText_;
  int64_t publishedPosition_ = -1;
  // The attention state of the taskbar button.
  std::optional<std::string> savedProgressMode_;
  bool attentionOn_ = false;
  bool attentionError_ = false;
  bool attentionRequested_ = false;
  // The taskbar's thumbnail button (Windows 7 and later): added by a one-shot timer after a
  // dialog is shown, tried again until the taskbar takes it; each window gets it once.
  platform::TimerId thumbnailTimer_ = 0;
  std::set<platform::WindowHandle> thumbnailed_;
  void ArmThumbnailButton();
  void ThumbnailTick();
  void AboutBox(platform::WindowHandle owner);
  // Minimised with the tray icon showing, the wizard lives in the tray: a page displayed
  // meanwhile waits there and comes with the wizard when the user brings it back.
  bool inTray_ = false;
  platform::WindowHandle trayPending_ = 0;
  bool trayPendingModal_ = false;
  void RestoreFromTray();
};

}  // namespace qv::ui
