/*
 * Keeps one loaded dialog per script line, keyed by the line number as text. Each dialog is a
 * model read from the .dfm file, a binding built from the .zelf rules, and a window. Display
 * prepares the binding from the variables and calls Show, which places the window and brings it up
 * before hiding the previous page. For a modal call, Show runs the message loop until the binding
 * sets a result code. The unbinding of a modal or hidden dialog is put off until the next Display.
 * RefreshProgress and the per-dialog timers carry PROGRESS values, or the values the workers
 * published, into the taskbar and into controls marked by their Tag.
 */
#include "ui/dialog_pool.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "common/engine_error.h"
#include "common/text.h"
#include "script/progress_protocol.h"
#include "services/engine_messages.h"
#include "ui/form_file.h"

namespace qv::ui {
namespace {

// This command id is added to each dialog's system menu in Bring and matched again in
// OnWindowEvent.
constexpr int kAboutCommand = 1025;
constexpr uint32_t kDefaultSecondButton = 0x100;
// The interval of each dialog's refresh timer, which drives RefreshTick.
constexpr uint32_t kRefreshIntervalMs = 1000;
// The delay before the thumbnail button is first tried, and between retries.
constexpr uint32_t kThumbnailRetryMs = 314;
constexpr int kThumbnailButtonId = 0;
// Given as the origin of the variables that Show and RefreshProgress set.
constexpr std::string_view kOrigin = "ShowDesign";
constexpr const char* kAboutText =
    "Quorvane Wizard\r\n\r\nThe Quorvane setup engine runs this installation. Quorvane and its parts belong to "
    "their makers; the product this setup installs belongs to its publisher.";

std::string KeyOf(size_t line) { return text::UpperCase(std::to_string(line)); }

}  // namespace

// run_ is given the store, the file system and this pool, which acts as the binding's
// DialogServices.
DialogPool::DialogPool(script::EngineContext& engine)
    : engine_(engine),
      machine_(engine.platform),
      run_{engine.store, engine.platform.Files(), *this} {
  run_.dialogFolder = engine.startup.supportFolder;
  run_.translate = [this](const std::string& owner, const std::string& text) {
    // With no languages slot, every translation is an empty string.
    return engine_.slots.languages ? engine_.slots.languages->LocalizeDialogText(owner, text) : std::string();
  };
  // The pool receives every window event; FreeDialogs detaches it again.
  machine_.Windows().SetEventSink(this);
}

DialogPool::~DialogPool() { FreeDialogs(); }

// ---- loading --------------------------------------------------------------------------

void DialogPool::Load(size_t line, const std::string& dialogName) {
  const std::string key = KeyOf(line);
  const std::string fileName = dialogName + ".dfm";
  // supportFolder is used as it stands, so it must end with a separator.
  const std::string path = run_.dialogFolder + fileName;
  auto& files = machine_.Files();
  std::string bytes, rules;
  // Both files must read. A failure throws before the pool is touched, so any dialog already
  // loaded for the line stays in place.
  if (files.ReadWholeFile(path, bytes) != platform::kSuccess)
    throw EngineError("The dialog file " + path + " cannot be read");
  if (files.ReadWholeFile(path + ".zelf", rules) != platform::kSuccess)
    throw EngineError("The field rules of the dialog " + path + " cannot be read");
  AnsiConverter toAnsi = [this](std::u16string_view w) { return machine_.Loc().Utf16ToAnsi(w); };
  Dialog d;
  // The same converter is used both to read the form and to build the model.
  d.model = DialogModel::Load(ReadForm(bytes, fileName, toAnsi), fileName, toAnsi);
  // The form's Hint carries the file name.
  d.model->Form().Set("Hint", fileName);
  d.binding = std::make_unique<DialogBinding>(*d.model, ParseFieldRules(rules), run_);
  d.window = std::make_unique<DialogWindow>(machine_, *d.model, *d.binding);
  // A line loaded again has its old window hidden, and messages are pumped, before the assignment
  // below destroys the old dialog.
  if (Dialog* old = Find(key)) {
    machine_.Windows().Hide(old->window->Handle());
    machine_.Ui().ProcessMessages();
  }
  pool_[key] = std::move(d);
}

void DialogPool::LoadAll(const std::function<void()>& loaded) {
  const script::Script& script = engine_.script;
  for (size_t i = 0; i < script.LineCount(); ++i) {
    // Only "Display Dialog" lines that are not switched off are loaded. Parameter 1 is the
    // dialog's name, and the key is the same line index that Display receives.
    if (script.CommandName(i) != "Display Dialog" || script.IsSwitchedOff(i)) continue;
    Load(i, script.GetParameter(script.CommandId(i), 1));
    if (loaded) loaded();
  }
}

DialogPool::Dialog* DialogPool::Find(const std::string& key) {
  // No key is ever empty, so looking up an empty currentKey_ gives nullptr.
  auto it = pool_.find(text::UpperCase(key));
  return it == pool_.end() ? nullptr : &it->second;
}

// A linear scan over the pool. Windows outside the pool give nullptr, which OnWindowEvent uses to
// ignore them.
DialogPool::Dialog* DialogPool::ByWindow(platform::WindowHandle window) {
  for (auto& [key, d] : pool_)
    if (d.window->Handle() == window) return &d;
  return nullptr;
}

DialogModel* DialogPool::ModelOf(size_t line) {
  Dialog* d = Find(KeyOf(line));
  return d ? d->model.get() : nullptr;
}

platform::WindowHandle DialogPool::WindowOf(size_t line) {
  Dialog* d = Find(KeyOf(line));
  // A handle of 0 means no dialog was loaded for that line.
  return d ? d->window->Handle() : 0;
}

void DialogPool::FreeDialogs() {
  // Every timer is stopped before its dialog goes, so no tick runs against a cleared pool.
  if (thumbnailTimer_) machine_.Ui().StopTimer(thumbnailTimer_);
  thumbnailTimer_ = 0;
  thumbnailed_.clear();
  inTray_ = false;
  trayPending_ = 0;
  if (Dialog* d = Find(currentKey_); d && d->refreshTimer) machine_.Ui().StopTimer(d->refreshTimer);
  for (auto& [key, d] : pool_)
    if (d.refreshTimer) machine_.Ui().StopTimer(d.refreshTimer);
  pool_.clear();
  currentKey_.clear();
  onScreen_ = nonModal_ = lastUnbound_ = 0;
  // Detaches the pool from window events. The destructor reaches this line too.
  machine_.Windows().SetEventSink(nullptr);
}

// ---- showing --------------------------------------------------------------------------

int DialogPool::Display(size_t line, bool modal, std::string& pressed, uintptr_t& window) {
  const std::string key = KeyOf(line);
  // HideDialog later queues this key for unbinding.
  lastDisplayed_ = key;
  // The modal dialog left on screen by the previous Display is unbound now, before this dialog
  // prepares from the variables.
  if (!pendingUnbind_.empty()) {
    Unbind(pendingUnbind_);
    pendingUnbind_.clear();
  }
  Dialog* d = Find(key);
  if (!d) throw EngineError("No dialog was loaded for line " + std::to_string(line + 1));
  // The language, title style and feature set are read afresh at each Display.
  run_.language = engine_.store.GetVariable("LANGUAGE");
  run_.plainTitle = text::EqualsNoCase(engine_.store.Get("KORVLOGO"), "TRUE");
  run_.features = engine_.slots.features;
  // A silent run never prepares a dialog. While preparing, drawing is frozen on a non-modal dialog
  // that is already on screen.
  if (!engine_.store.Silent()) {
    if (nonModal_) machine_.Windows().FreezeDrawing(nonModal_, true);
    d->binding->Prepare();
    if (nonModal_) machine_.Windows().FreezeDrawing(nonModal_, false);
  }
  const int result = Show(key, modal, pressed);
  // After a modal dialog there is no window to hand the script, and this dialog's unbinding waits
  // for the next Display.
  if (modal) {
    nonModal_ = 0;
    window = 0;
    pendingUnbind_ = key;
    return result;
  }
  // A non-modal dialog's handle is kept so that BeforeLine follows progress into it; in a silent
  // run both the kept handle and the returned handle are 0.
  nonModal_ = engine_.store.Silent() ? 0 : d->window->Handle();
  window = nonModal_;
  return result_code::kNotModal;
}

int DialogPool::Show(const std::string& key, bool modal, std::string& pressed) {
  // Each show starts with the cancel flag cleared.
  engine_.store.SetVariable(script::progress::kIsCancelled, "FALSE", kOrigin);
  currentKey_ = key;
  pressed.clear();
  // A silent run answers Next without touching any window, although currentKey_ is still set.
  if (engine_.store.Silent()) return result_code::kNext;
  Dialog& d = *Find(key);
  Place(d);
  d.binding->RecordDestination();
  auto& host = machine_.Windows();
  const platform::WindowHandle window = d.window->Handle();
  if (!modal) {
    Bring(d, false);
    last_.left = host.Bounds(window).left;
    last_.top = host.Bounds(window).top;
    // The handle is returned as the result here, but Display returns kNotModal for this case in
    // its place.
    return int(window);
  }
  // The code is set to waiting before the window comes up, so the loop below waits until a button
  // role in the binding replaces it.
  d.binding->resultCode = result_code::kWaiting;
  Bring(d, true);
  // The wait is the main thread's message loop: timers, the tray and the workers' calls
  // go on while the user works in the dialog.
  while (d.binding->resultCode == result_code::kWaiting) machine_.Ui().WaitMessage(nullptr);
  const int code = d.binding->resultCode;
  // The pressed control's name is handed back only for the custom result.
  if (code == result_code::kCustom) pressed = d.binding->pressedName;
  // currentKey_ is cleared first, so RefreshTick stops acting for this dialog.
  currentKey_.clear();
  host.EndModal(window);
  // The final position is remembered, so the next page of the same size opens there.
  const platform::Rect at = host.Bounds(window);
  last_.left = at.left;
  last_.top = at.top;
  return code;
}

// A wizard whose pages have one size keeps the place the user dragged it to; a page of
// another size is centred.
void DialogPool::Place(Dialog& d) {
  auto& host = machine_.Windows();
  const platform::WindowHandle window = d.window->Handle();
  const platform::Rect bounds = host.Bounds(window);
  // A page whose size differs from the last is centred. For example, after 400x300 pages, a
  // 500x360 page is centred and 500x360 becomes the size to match. recentre_ starts true, so the
  // first dialog is centred.
  if (!recentre_ && (bounds.width != last_.width || bounds.height != last_.height)) recentre_ = true;
  if (recentre_) {
    host.CenterOnScreen(window);
    last_.width = bounds.width;
    last_.height = bounds.height;
  } else {
    host.SetBounds(window, {last_.left, last_.top, bounds.width, bounds.height});
  }
  // Centring is reset after each page, so the next page of the same size keeps the place.
  recentre_ = false;
}

// The next page is shown before the last one is hidden.
void DialogPool::Bring(Dialog& d, bool modal) {
  auto& host = machine_.Windows();
  const platform::WindowHandle window = d.window->Handle();
  // The About entry added here is answered by OnWindowEvent.
  host.SetSystemMenu(window, {{0, "", true, true, {}}, {kAboutCommand, "About Quorvane Wizard...", true, false, {}}},
                     false);
  // While the wizard is in the tray, the page is not shown; it is kept, with its modality, for
  // RestoreFromTray.
  if (inTray_) {
    trayPending_ = window;
    trayPendingModal_ = modal;
  } else {
    host.Show(window, modal);
    d.window->Shown();
    host.BringToFront(window);
    machine_.Ui().ProcessMessages();
  }
  // The previous page, and the window last unbound, are hidden only after the new page is up, and
  // never when either one is this window.
  if (onScreen_ && onScreen_ != window) {
    for (platform::WindowHandle w : {onScreen_, lastUnbound_})
      if (w && w != window) host.Hide(w);
    machine_.Ui().ProcessMessages();
  }
  onScreen_ = window;
  // The thumbnail button is tried only for windows that do not have it yet.
  if (!thumbnailed_.count(window)) ArmThumbnailButton();
  // A dialog gets one refresh timer, on its first Bring. The timer captures the key current at
  // that moment, and RefreshTick ignores ticks that arrive while another dialog is current.
  if (!d.refreshTimer)
    d.refreshTimer = machine_.Ui().StartTimer(kRefreshIntervalMs, [this, key = currentKey_] { RefreshTick(key); });
}

void DialogPool::HideDialog() {
  auto& host = machine_.Windows();
  // Nothing is hidden when no dialog is current.
  if (Dialog* d = Find(currentKey_); d && !currentKey_.empty()) {
    const platform::WindowHandle window = d->window->Handle();
    for (platform::WindowHandle w : {window, onScreen_, lastUnbound_})
      if (w) host.Hide(w);
    machine_.Ui().ProcessMessages();
    if (onScreen_ == window) onScreen_ = 0;
    const platform::Rect at = host.Bounds(window);
    last_.left = at.left;
    last_.top = at.top;
  }
  currentKey_.clear();
  // The last displayed key is queued for unbinding even when nothing was hidden.
  pendingUnbind_ = lastDisplayed_;
  nonModal_ = 0;
}

void DialogPool::Unbind(const std::string& key) {
  // A silent run never prepared its dialogs, so there is nothing to unbind.
  if (engine_.store.Silent()) return;
  Dialog* d = Find(key);
  if (!d) return;
  // Remembered so that the next Bring or HideDialog hides this window too.
  lastUnbound_ = d->window->Handle();
  d->binding->Unbind();
}

uintptr_t DialogPool::ActiveWindow() { return onScreen_; }

// ---- progress -------------------------------------------------------------------------

void DialogPool::RefreshProgress() {
  int64_t position = 0;
  text::ParseInt64(engine_.store.GetVariable("PROGRESS"), position);
  // The range is fixed at 0..100, with PROGRESS as the position.
  RefreshProgress(engine_.store.GetVariable("PROGRESSTEXT"), false, 0, 100, position);
}

void DialogPool::BeforeLine() {
  // Runs only while a non-modal dialog is on screen.
  if (!nonModal_) return;
  const std::string textValue = engine_.store.GetVariable("PROGRESSTEXT");
  int64_t position = 0;
  text::ParseInt64(engine_.store.GetVariable("PROGRESS"), position);
  // If neither value changed, nothing is published or refreshed. Because publishedPosition_ starts
  // at -1, the first call publishes even an empty text at position 0.
  if (textValue == publishedText_ && position == publishedPosition_) return;
  publishedText_ = textValue;
  publishedPosition_ = position;
  // The pair is published to the store, and messages are pumped, before the dialog is refreshed.
  script::ReportProgress(engine_.store, machine_.Time().TickCount(), textValue, 0, 100, position);
  machine_.Ui().ProcessMessages();
  RefreshProgress(textValue, false, 0, 100, position);
}

// The refresh timer: while a command waits for a worker, the dialog on show follows the
// worker's progress.
void DialogPool::RefreshTick(const std::string& key) {
  // Acts only for the dialog still current, and only while a worker is busy. The heartbeat text
  // makes RefreshProgress read the values the worker published.
  if (key != currentKey_ || !workerBusy_) return;
  RefreshProgress(std::string(script::progress::kHeartbeat), true, 0, 0, 0);
}

bool DialogPool::RefreshProgress(const std::string& textIn, bool cancelRequest, int64_t minimum, int64_t maximum,
                                 int64_t position) {
  auto& store = engine_.store;
  // The cancel state is read before the silent check, so silent runs still report it.
  const bool cancelled = script::IsTrue(store.Get(script::progress::kIsCancelled));
  if (cancelRequest) store.SetVariable(script::progress::kCancelled, cancelled ? "TRUE" : "FALSE", kOrigin);
  if (store.Silent()) return cancelled;
  std::string text = textIn;
  // The heartbeat replaces the text and all three numbers with the worker's published values.
  if (text == script::progress::kHeartbeat) {
    text = store.Get(script::progress::kText);
    text::ParseInt64(store.Get(script::progress::kPosition), position);
    text::ParseInt64(store.Get(script::progress::kMaximum), maximum);
    text::ParseInt64(store.Get(script::progress::kMinimum), minimum);
  }
  Dialog* d = Find(currentKey_);
  // With no dialog current, only the cancel state is returned.
  if (!d) return cancelled;
  const std::string mode = store.ExpandVariables("$PROGRESSMODE$");
  const bool marquee = text::EqualsNoCase(mode, "MARQUEE");
  auto& host = machine_.Windows();
  const platform::WindowHandle window = d->window->Handle();
  if (marquee) {
    host.SetTaskbarProgress(window, platform::TaskbarProgress::Indeterminate);
  } else {
    host.SetTaskbarProgress(window, text::EqualsNoCase(mode, "ERROR")   ? platform::TaskbarProgress::Error
                                    : text::EqualsNoCase(mode, "PAUSE") ? platform::TaskbarProgress::Paused
                                                                        : platform::TaskbarProgress::Normal);
    // The taskbar value is set only when the range is not empty, and a position below the minimum
    // counts as 0. For example, a minimum of 0, a maximum of 200 and a position of 150 shows 150
    // of 200.
    if (maximum > minimum)
      host.SetTaskbarProgressValue(window, uint64_t(std::max<int64_t>(0, position - minimum)),
                                   uint64_t(maximum - minimum));
  }
  for (Component* c : d->model->Controls()) {
    // The designer component is skipped.
    if (text::EqualsNoCase(c->Name(), kDesignerComponentName)) continue;
    // Tag chooses each control's progress role.
    const int64_t role = c->Integer("Tag");
    using K = ClassKind;
    switch (c->Kind()) {
      case K::Label:
      case K::Panel:
      case K::TabSheet:
      case K::Button: d->binding->RefreshCaption(*c); break;
      case K::GlowLabel:
      case K::StaticText:
        // A Tag of 1 takes the progress text. Tags 2 to 6 are left alone, and any other Tag
        // refreshes the caption from the binding.
        if (role == 1)
          c->Set("Caption", text);
        else if (role < 2 || role > 6)
          d->binding->RefreshCaption(*c);
        break;
      case K::ProgressBar:
      case K::Gauge: {
        const bool gauge = c->Kind() == K::Gauge;
        const char* minName = gauge ? "MinValue" : "Min";
        const char* maxName = gauge ? "MaxValue" : "Max";
        const char* posName = gauge ? "Progress" : "Position";
        // A Tag of 100 names, in its Hint, a variable whose expanded value is the percent; a value
        // that is not a number shows 100.
        if (role == 100) {
          int64_t value = 0;
          const bool number = text::ParseInt64(store.ExpandVariables(store.GetVariable(c->Text("Hint"))), value);
          c->SetInteger(minName, 0);
          c->SetInteger(maxName, 100);
          c->SetInteger(posName, number ? value : 100);
        } else if (role == 1) {
          // Marquee mode changes only a progress bar's style and leaves its numbers alone; gauges
          // have no marquee.
          if (!gauge && marquee) {
            c->Set("Style", "pbstMarquee");
            break;
          }
          if (!gauge) c->Set("Style", "pbstNormal");
          int64_t lo = minimum, hi = maximum, at = position;
          // A bar holds 32-bit numbers: byte counts beyond are shown in units of 1024.
          if (hi > std::numeric_limits<int32_t>::max()) lo /= 1024, hi /= 1024, at /= 1024;
          c->SetInteger(minName, lo);
          c->SetInteger(maxName, hi);
          c->SetInteger(posName, std::clamp(at, lo, hi));
        }
        break;
      }
      default: break;
    }
  }
  // The field rules are applied again after the controls change.
  d->binding->ApplyRules();
  return cancelled;
}

// ---- the user -------------------------------------------------------------------------

void DialogPool::ArmThumbnailButton() {
  const platform::OsVersion v = machine_.Os().Version();
  // Only the NT family at version 6.1 or later is tried.
  const bool windows7 = v.IsNtFamily() && (v.major > 6 || (v.major == 6 && v.minor >= 1));
  // Only one retry timer runs at a time.
  if (windows7 && !thumbnailTimer_) thumbnailTimer_ = machine_.Ui().StartTimer(kThumbnailRetryMs, [this] { ThumbnailTick(); });
}

void DialogPool::ThumbnailTick() {
  // The timer is one-shot: the tick stops it before doing anything else.
  machine_.Ui().StopTimer(thumbnailTimer_);
  thumbnailTimer_ = 0;
  // There is nothing to do with no window on screen, or for a window that already has the button.
  if (!onScreen_ || thumbnailed_.count(onScreen_)) return;
  // The taskbar takes the button only once it shows the window's own: until then, again.
  if (!machine_.Windows().AddThumbnailButton(onScreen_, kThumbnailButtonId, {}, "About Quorvane")) {
    ArmThumbnailButton();
    return;
  }
  thumbnailed_.insert(onScreen_);
  // The attention state last asked for is applied again once the button exists.
  if (attentionRequested_) Attention(attentionOn_, attentionError_);
}

void DialogPool::RestoreFromTray() {
  auto& host = machine_.Windows();
  if (inTray_) {
    inTray_ = false;
    // The waiting page is shown with the modality it had, and its window is told it was shown, as
    // Bring does. The exchange clears the waiting page.
    if (const platform::WindowHandle pending = std::exchange(trayPending_, 0)) {
      host.Show(pending, trayPendingModal_);
      for (auto& [key, d] : pool_)
        if (d.window->Handle() == pending) d.window->Shown();
    }
  }
  if (onScreen_) host.Restore(onScreen_);
}

void DialogPool::AboutBox(platform::WindowHandle owner) {
  // The taskbar shows paused only while the box is open.
  Attention(true, false);
  machine_.Ui().ShowMessageBox(owner, kAboutText, "Quorvane Wizard", platform::mb::kOk | platform::mb::kIconInformation);
  Attention(false, false);
}

void DialogPool::Attention(bool on, bool error) {
  auto& store = engine_.store;
  attentionRequested_ = true;
  attentionOn_ = on;
  attentionError_ = error;
  if (on) {
    // Only the first "on" saves the mode, so the mode before any attention is what comes back. For
    // example, MARQUEE becomes PAUSE and returns to MARQUEE.
    if (!savedProgressMode_) savedProgressMode_ = store.GetVariable("PROGRESSMODE");
    store.SetVariable("PROGRESSMODE", error ? "ERROR" : "PAUSE", "Attention");
  } else if (savedProgressMode_) {
    store.SetVariable("PROGRESSMODE", *savedProgressMode_, "Attention");
    savedProgressMode_.reset();
  }
  // The taskbar is set only when a window is on screen; the variable is set either way.
  if (!onScreen_) return;
  const std::string mode = store.GetVariable("PROGRESSMODE");
  machine_.Windows().SetTaskbarProgress(onScreen_, text::EqualsNoCase(mode, "MARQUEE") ? platform::TaskbarProgress::Indeterminate
                                                   : text::EqualsNoCase(mode, "ERROR") ? platform::TaskbarProgress::Error
                                                   : text::EqualsNoCase(mode, "PAUSE") ? platform::TaskbarProgress::Paused
                                                                                       : platform::TaskbarProgress::Normal);
}

bool DialogPool::ConfirmCancel(DialogModel& dialog) {
  Attention(true, false);
  Dialog* d = nullptr;
  // The question's owner is the window of the dialog that holds this model, or 0 if none is found.
  for (auto& [key, entry] : pool_)
    if (entry.model.get() == &dialog) d = &entry;
  const int answer = machine_.Ui().ShowMessageBox(
      d ? d->window->Handle() : 0, engine_.messages.Text(services::msg::kAreYouSureToCancel),
      services::WindowCaption(engine_.store.GetVariable("TITLE"), text::EqualsNoCase(engine_.store.Get("KORVLOGO"), "TRUE")),
      platform::mb::kYesNo | platform::mb::kIconQuestion | kDefaultSecondButton);
  Attention(false, false);
  // Any answer but Yes keeps the wizard going.
  return answer == platform::mb::kIdYes;
}

std::optional<std::string> DialogPool::BrowseForFolder(DialogModel& dialog) {
  Attention(true, false);
  Dialog* d = nullptr;
  for (auto& [key, entry] : pool_)
    if (entry.model.get() == &dialog) d = &entry;
  auto folder = machine_.ShellOps().BrowseForFolder(d ? d->window->Handle() : 0, "",
                                                    engine_.store.ExpandVariables("$TARGETDIR$"));
  Attention(false, false);
  return folder;
}

// Near enough for fitting scroll bars: the dialog font's cell at the screen's
// resolution.
TextMetrics DialogPool::Metrics(Component& memo) {
  TextMetrics m;
  Dialog* d = nullptr;
  for (auto& [key, entry] : pool_)
    if (entry.model.get() == &memo.Model()) d = &entry;
  // Font.Height is negative in the form, so it is negated. With no height given, it falls back to
  // 11; ParentFont takes the form's height in its place.
  int64_t height = -memo.Integer("Font.Height", -11);
  if (memo.Flag("ParentFont")) height = -memo.Model().Form().Integer("Font.Height", -11);
  // A height of zero or below becomes 11.
  if (height <= 0) height = 11;
  const int pixels = d ? d->window->Scale(height) : int(height);
  // If Scale leaves 11 unchanged, the line height is 11 + 2 + 1 = 14 and the average character
  // width is 55 / 11 = 5.
  m.lineHeight = pixels + pixels / 5 + 1;
  m.averageCharWidth = std::max(1, pixels * 5 / 11);
  const int bar = 17;
  // Takes 17 off the scaled width and height, and then 4 more; for example, a width of 200 at
  // scale 1 leaves 179.
  m.clientWidth = std::max(0, (d ? d->window->Scale(memo.Integer("Width")) : int(memo.Integer("Width"))) - bar - 4);
  m.clientHeight = std::max(0, (d ? d->window->Scale(memo.Integer("Height")) : int(memo.Integer("Height"))) - bar - 4);
  return m;
}

void DialogPool::OnWindowEvent(const platform::WindowEvent& event) {
  using E = platform::WindowEventKind;
  auto& host = machine_.Windows();
  // Tray clicks restore the wizard, whatever window they name.
  if (event.kind == E::TrayClick || event.kind == E::TrayDoubleClick) {
    RestoreFromTray();
    return;
  }
  Dialog* d = ByWindow(event.window);
  // Events for windows outside the pool are ignored.
  if (!d) return;
  switch (event.kind) {
    case E::CloseRequest:
      // Only a Cancel-role control and the script end the wizard.
      if (host.TrayIconVisible())
        RestoreFromTray();
      else
        host.Restore(onScreen_ ? onScreen_ : event.window);
      return;
    case E::Minimized:
      // Without the tray icon, a minimised window stays on the taskbar as usual.
      if (host.TrayIconVisible()) {
        host.Hide(event.window);
        inTray_ = true;
      }
      return;
    case E::MenuCommand:
      if (event.item == kAboutCommand) AboutBox(event.window);
      return;
    case E::ThumbnailButton:
      if (event.item == kThumbnailButtonId) AboutBox(event.window);
      return;
    // Every other event goes to the dialog's own window.
    default: d->window->OnEvent(event); return;
  }
}

}  // namespace qv::ui
