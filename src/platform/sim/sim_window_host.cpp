// The windows and controls of the simulated window host: the state the engine sets in
// them, and what a test sees of them.
#include "platform/sim/sim_window_host.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "common/text.h"
#include "platform/sim/sim_window_records.h"

namespace qv::platform::sim {

// The four references are held, not owned, so the user interface, OS info, display and file system
// must outlive the host; all window state sits in the shared State, and every method below guards
// it with its mutex.
SimWindowHost::SimWindowHost(SimUserInterface& ui, OsInfo& os, Display& display, FileSystem& files)
    : ui_(ui), os_(os), display_(display), files_(files), state_(std::make_shared<State>()) {}

SimWindowHost::~SimWindowHost() = default;

void SimWindowHost::SetEventSink(WindowEventSink* sink) {
  std::lock_guard lock(state_->mutex);
  state_->sink = sink;
}

WindowHandle SimWindowHost::CreateTopWindow(const WindowSpec& spec) {
  std::lock_guard lock(state_->mutex);
  // Each new window or control takes the next handle and moves it on by 4, and the create methods
  // here only raise it, so no two live items share a handle.
  WindowHandle h = state_->next;
  state_->next += 4;
  Item& w = state_->items[h];
  w.top = true;
  w.spec = spec;
  w.text = spec.caption;
  w.name = spec.name;
  // A new window stays hidden until Show, Restore or SetVisible(true) shows it.
  w.visible = false;
  w.font = spec.font;
  w.background = spec.background;
  Frame f = FrameOf(spec.border);
  // The spec gives the client size, and the stored bounds are the outer size: with a frame side of
  // 3 and a caption of 20, a 300 x 200 client gives bounds 306 x 226.
  w.bounds = {spec.left, spec.top, spec.clientWidth + 2 * f.side, spec.clientHeight + f.caption + 2 * f.side};
  state_->tops.push_back(h);
  return h;
}

WindowHandle SimWindowHost::CreateControl(WindowHandle parent, const ControlSpec& spec) {
  std::lock_guard lock(state_->mutex);
  Item* p = state_->Find(parent);
  // With an unknown parent nothing is created and 0 comes back, so callers must check for 0.
  if (!p) return 0;
  WindowHandle h = state_->next;
  state_->next += 4;
  // Children keep their order of creation, which is the tab order that Children and FindBelow
  // walk.
  p->children.push_back(h);
  Item& c = state_->items[h];
  c.parent = parent;
  c.kind = spec.kind;
  c.name = spec.name;
  c.options = spec.options;
  c.bounds = spec.bounds;
  c.visible = !(spec.options & control_option::kHidden);
  c.enabled = !(spec.options & control_option::kDisabled);
  c.readOnly = (spec.options & control_option::kReadOnly) != 0;
  // Rich text given as RTF goes to rtf; any other text, including plain text for a rich text
  // control, goes to text.
  if (spec.kind == ControlKind::RichText && IsRtf(spec.text)) c.rtf = spec.text;
  else c.text = spec.text;
  // A drop-down list has no typed text, so whatever text the spec gave is dropped.
  if (spec.kind == ControlKind::DropDownList) c.text.clear();
  return h;
}

void SimWindowHost::Destroy(WindowHandle handle) {
  std::lock_guard lock(state_->mutex);
  state_->Erase(handle);
}

bool SimWindowHost::Exists(WindowHandle handle) {
  std::lock_guard lock(state_->mutex);
  return state_->Find(handle) != nullptr;
}

void SimWindowHost::Show(WindowHandle window, bool modal) {
  // The show handler is copied under the lock and run only after it is released, so the handler
  // can call back into host methods that take the lock.
  std::function<void(WindowHandle)> handler;
  {
    std::lock_guard lock(state_->mutex);
    State& st = *state_;
    Item* w = st.Top(window);
    if (!w) return;
    w->shown = w->visible = true;
    // A window is made modal once; showing it again as modal blocks nothing new.
    if (modal && !w->modal) {
      w->modal = true;
      for (WindowHandle other : st.tops) {
        Item* o = st.Top(other);
        // Only shown windows not already blocked are taken; a window another modal window blocks
        // stays in that window's blocking list.
        if (other == window || !o->shown || o->blocked) continue;
        o->blocked = true;
        // The blocking list remembers exactly which windows this one blocked, for Unblock to
        // release.
        w->blocking.push_back(other);
      }
    }
    // Showing a window always makes it the foreground window.
    st.foreground = window;
    // The focus comes back to the control that had it, else to the first that takes it.
    if (!st.Contains(window, st.focus))
      st.focus = st.Contains(window, w->lastFocus) && st.Unreachable(w->lastFocus).empty() ? w->lastFocus
                                                                                           : st.FirstTabStop(window);
    UiRecord r;
    r.kind = UiKind::Dialog;
    r.owner = w->spec.owner;
    r.caption = w->text;
    std::string description;
    // The log entry carries the full description of the window and its controls, built from the
    // state as it stands at this moment.
    DescribeItem(st, window, 0, description);
    r.text = description;
    r.note = modal ? "modal" : "shown";
    ui_.Record(std::move(r));
    handler = st.showHandler;
  }
  if (handler) handler(window);
}

// Releases the windows this modal window blocked but leaves it shown.
void SimWindowHost::EndModal(WindowHandle window) {
  std::lock_guard lock(state_->mutex);
  if (Item* w = state_->Top(window)) state_->Unblock(*w);
}

void SimWindowHost::Hide(WindowHandle window) {
  std::lock_guard lock(state_->mutex);
  State& st = *state_;
  Item* w = st.Top(window);
  if (!w) return;
  // Blocked windows are released before hiding, so a hidden modal window cannot keep others
  // blocked.
  st.Unblock(*w);
  w->shown = w->visible = false;
  if (st.Contains(window, st.focus)) {
    // The focus is saved in lastFocus so that the next Show can give it back to the same control.
    w->lastFocus = st.focus;
    st.focus = 0;
  }
  // No other window becomes foreground; it is left at 0.
  if (st.foreground == window) st.foreground = 0;
}

void SimWindowHost::Minimize(WindowHandle window) {
  std::lock_guard lock(state_->mutex);
  // Only the flag changes: the window stays shown and foreground, but IsShowing reports false for
  // it and all its controls.
  if (Item* w = state_->Top(window)) w->minimized = true;
}

void SimWindowHost::Restore(WindowHandle window) {
  std::lock_guard lock(state_->mutex);
  Item* w = state_->Top(window);
  if (!w) return;
  w->minimized = false;
  // Unlike Show, this neither logs the window nor runs the show handler.
  w->shown = w->visible = true;
  state_->foreground = window;
}

void SimWindowHost::BringToFront(WindowHandle window) {
  std::lock_guard lock(state_->mutex);
  if (state_->Top(window)) state_->foreground = window;
}

bool SimWindowHost::IsMinimized(WindowHandle window) {
  std::lock_guard lock(state_->mutex);
  Item* w = state_->Top(window);
  return w && w->minimized;
}

void SimWindowHost::CenterOnScreen(WindowHandle window) {
  // The screen size is read before taking the lock, so the display is never called while the state
  // is locked.
  int width = display_.SystemMetric(system_metric::kScreenWidth);
  int height = display_.SystemMetric(system_metric::kScreenHeight);
  std::lock_guard lock(state_->mutex);
  if (Item* w = state_->Top(window)) {
    w->bounds.left = (width - w->bounds.width) / 2;
    // Centres the outer bounds: a 306 x 226 window on a 1024 x 768 screen gets left 359 and top
    // 271; a window larger than the screen gets a negative left or top.
    w->bounds.top = (height - w->bounds.height) / 2;
  }
}

void SimWindowHost::SetClientSize(WindowHandle window, int width, int height) {
  std::lock_guard lock(state_->mutex);
  if (Item* w = state_->Top(window)) {
    // Same frame arithmetic as CreateTopWindow; left and top are kept.
    Frame f = FrameOf(w->spec.border);
    w->bounds.width = width + 2 * f.side;
    w->bounds.height = height + f.caption + 2 * f.side;
  }
}

void SimWindowHost::Repaint(WindowHandle) {}

void SimWindowHost::FreezeDrawing(WindowHandle window, bool frozen) {
  std::lock_guard lock(state_->mutex);
  if (Item* w = state_->Top(window)) w->frozen = frozen;
}

void SimWindowHost::SetSystemMenu(WindowHandle window, const std::vector<MenuItem>& extras, bool closeEnabled) {
  std::lock_guard lock(state_->mutex);
  if (Item* w = state_->Top(window)) {
    w->systemMenu = extras;
    w->closeEnabled = closeEnabled;
  }
}

void SimWindowHost::SetBounds(WindowHandle handle, const Rect& bounds) {
  std::lock_guard lock(state_->mutex);
  // Bounds given here are taken as the outer rectangle, with no frame added.
  if (Item* i = state_->Find(handle)) i->bounds = bounds;
}

Rect SimWindowHost::Bounds(WindowHandle handle) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(handle);
  return i ? i->bounds : Rect{};
}

void SimWindowHost::SetEnabled(WindowHandle handle, bool enabled) {
  std::lock_guard lock(state_->mutex);
  if (Item* i = state_->Find(handle)) i->enabled = enabled;
}

bool SimWindowHost::IsEnabled(WindowHandle handle) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(handle);
  // A window that a modal window blocks reports itself disabled even when its enabled flag is set.
  return i && i->enabled && !i->blocked;
}

void SimWindowHost::SetVisible(WindowHandle handle, bool visible) {
  bool top;
  {
    std::lock_guard lock(state_->mutex);
    Item* i = state_->Find(handle);
    if (!i) return;
    top = i->top;
    // A control only changes its flag; hiding the control that has focus, or one that contains it,
    // drops the focus to 0.
    if (!top) {
      i->visible = visible;
      if (!visible && state_->Contains(handle, state_->focus)) state_->focus = 0;
    }
  }
  // A window shows and hides as Show and Hide do it.
  if (top && visible) Show(handle, false);
  else if (top) Hide(handle);
}

bool SimWindowHost::IsVisible(WindowHandle handle) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(handle);
  return i && i->visible;
}

void SimWindowHost::SetFont(WindowHandle handle, const FontSpec& font) {
  std::lock_guard lock(state_->mutex);
  if (Item* i = state_->Find(handle)) i->font = font;
}

FontSpec SimWindowHost::Font(WindowHandle handle) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(handle);
  return i ? i->font : FontSpec{};
}

void SimWindowHost::SetBackground(WindowHandle handle, Colour colour) {
  std::lock_guard lock(state_->mutex);
  if (Item* i = state_->Find(handle)) i->background = colour;
}

void SimWindowHost::Focus(WindowHandle control) {
  std::lock_guard lock(state_->mutex);
  // Only a control can take the focus; it is not checked for being visible or enabled.
  if (state_->Control(control)) state_->focus = control;
}

WindowHandle SimWindowHost::FocusedControl() {
  std::lock_guard lock(state_->mutex);
  return state_->focus;
}

void SimWindowHost::SetChecked(WindowHandle control, bool checked) {
  std::lock_guard lock(state_->mutex);
  if (Item* i = state_->Control(control)) i->checked = checked;
}

bool SimWindowHost::IsChecked(WindowHandle control) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  return i && i->checked;
}

void SimWindowHost::SetReadOnly(WindowHandle control, bool readOnly) {
  std::lock_guard lock(state_->mutex);
  if (Item* i = state_->Control(control)) i->readOnly = readOnly;
}

bool SimWindowHost::IsReadOnly(WindowHandle control) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  return i && i->readOnly;
}

void SimWindowHost::SetMaxLength(WindowHandle control, int length) {
  std::lock_guard lock(state_->mutex);
  // A negative length is stored as 0.
  if (Item* i = state_->Control(control)) i->maxLength = std::max(0, length);
}

int SimWindowHost::MaxLength(WindowHandle control) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  return i ? i->maxLength : 0;
}

void SimWindowHost::SetRange(WindowHandle control, int min, int max) {
  std::lock_guard lock(state_->mutex);
  if (Item* i = state_->Control(control)) {
    i->min = min;
    // A max below min is raised to min, and the position is pulled into the new range: SetRange(5,
    // 2) gives 5..5 and position 5.
    i->max = std::max(min, max);
    i->position = std::clamp(i->position, i->min, i->max);
  }
}

// Writes the up-down's position in decimal into its buddy and clears the buddy's RTF, so the plain
// number is what the buddy holds.
void ShowInBuddy(State& st, const Item& upDown) {
  if (Item* b = st.Control(upDown.buddy)) {
    b->rtf.clear();
    b->text = std::to_string(upDown.position);
  }
}

void SimWindowHost::SetPosition(WindowHandle control, int position) {
  std::lock_guard lock(state_->mutex);
  if (Item* i = state_->Control(control)) {
    // The position is clamped to the range: with 0..10, SetPosition(15) stores 10.
    i->position = std::clamp(position, i->min, i->max);
    if (i->kind == ControlKind::UpDown) ShowInBuddy(*state_, *i);
  }
}

int SimWindowHost::Position(WindowHandle control) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (!i) return 0;
  // An up-down takes what was typed into its buddy, when that is a number in its range.
  if (const Item* b = i->kind == ControlKind::UpDown ? state_->Control(i->buddy) : nullptr) {
    char* end = nullptr;
    long typed = std::strtol(b->text.c_str(), &end, 10);
    // The buddy's text wins only when it is a whole number in range: with 0..20, "12" sets 12,
    // while "", "12a" or "30" leave the stored position; strtol also accepts leading spaces and a
    // sign.
    if (!b->text.empty() && *end == '\0' && typed >= i->min && typed <= i->max) i->position = int(typed);
  }
  return i->position;
}

void SimWindowHost::SetMarquee(WindowHandle control, bool on) {
  std::lock_guard lock(state_->mutex);
  if (Item* i = state_->Control(control)) i->marquee = on;
}

void SimWindowHost::SetPicture(WindowHandle control, const Picture& picture) {
  std::lock_guard lock(state_->mutex);
  if (Item* i = state_->Control(control)) i->picture = picture;
}

void SimWindowHost::SetBuddy(WindowHandle upDown, WindowHandle edit) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(upDown);
  Item* e = state_->Control(edit);
  if (!i || i->kind != ControlKind::UpDown) return;
  // A handle that is not a control unlinks the buddy instead of failing.
  i->buddy = e ? edit : 0;
  if (!e) return;
  // The arrows stand at the right of the edit, which gives up their room.
  constexpr int kArrowsWidth = 17;
  // An edit 100 wide at left 10 becomes 83 wide, and the arrows take left 93, width 17; an edit
  // narrower than 17 shrinks to width 0.
  e->bounds.width = std::max(0, e->bounds.width - kArrowsWidth);
  i->bounds = {e->bounds.left + e->bounds.width, e->bounds.top, kArrowsWidth, e->bounds.height};
  ShowInBuddy(*state_, *i);
}

bool SimWindowHost::OpenAnimation(WindowHandle control, CommonAnimation animation) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (!i || i->kind != ControlKind::Animation) return false;
  // Any common animation is accepted; opening one clears a file set before and leaves it stopped.
  i->animation = {animation, "", false};
  i->animationOpen = true;
  return true;
}

bool SimWindowHost::OpenAnimationFile(WindowHandle control, const std::string& path) {
  // A video of the AVI kind: the RIFF header names it.
  char header[12] = {};
  size_t got = 0;
  ErrorCode error = 0;
  std::unique_ptr<FileReader> reader = files_.OpenRead(path, error);
  // The first 12 bytes must hold "RIFF" at offset 0 and "AVI " at offset 8; bytes 4 to 7 are not
  // checked. A file that fails to open, fails to read or is shorter than 12 bytes is not taken.
  bool avi = reader && reader->Read(header, sizeof header, got) == 0 && got == sizeof header &&
             std::string_view(header, 4) == "RIFF" && std::string_view(header + 8, 4) == "AVI ";
  // The file is read before the lock is taken, so file access never happens while the state is
  // locked.
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (!i || i->kind != ControlKind::Animation) return false;
  // A failed open still clears the earlier animation and leaves the control closed.
  i->animation = {};
  i->animationOpen = avi;
  if (avi) i->animation.file = path;
  return avi;
}

bool SimWindowHost::PlayAnimation(WindowHandle control, bool playing) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  // Play or stop works only after OpenAnimation or a successful OpenAnimationFile.
  if (!i || i->kind != ControlKind::Animation || !i->animationOpen) return false;
  i->animation.playing = playing;
  return true;
}

void SimWindowHost::SetBevel(WindowHandle control, const BevelSpec& bevel) {
  std::lock_guard lock(state_->mutex);
  if (Item* i = state_->Control(control)) i->bevel = bevel;
}

void SimWindowHost::SetShape(WindowHandle control, const ShapeSpec& shape) {
  std::lock_guard lock(state_->mutex);
  if (Item* i = state_->Control(control)) i->shape = shape;
}

bool SimWindowHost::SetGlassFrame(WindowHandle window, const GlassFrame& glass) {
  bool composition = display_.DesktopCompositionEnabled();
  std::lock_guard lock(state_->mutex);
  Item* w = state_->Top(window);
  if (!w) return false;
  // The frame is stored even when composition is off, but glass shows only when it is enabled and
  // composition is on; the caller learns which from the result.
  w->glass.frame = glass;
  w->glass.shown = glass.enabled && composition;
  return w->glass.shown;
}

bool SimWindowHost::SetCaptionHidden(WindowHandle window, bool hidden) {
  // The visual styles of Vista and later draw the caption as the window asks.
  bool able = os_.Version().IsNtFamily() && os_.Version().major >= 6 && display_.VisualThemesActive();
  std::lock_guard lock(state_->mutex);
  Item* w = state_->Top(window);
  // When the system cannot hide the caption, the flag is left as it was and false comes back.
  if (!w || !able) return false;
  w->glass.captionHidden = hidden;
  return true;
}

void SimWindowHost::SetClientFills(WindowHandle window, const std::vector<ClientFill>& fills) {
  std::lock_guard lock(state_->mutex);
  if (Item* w = state_->Top(window)) w->glass.fills = fills;
}

uint32_t SimWindowHost::ModifierKeys() {
  std::lock_guard lock(state_->mutex);
  // Gives whatever SetModifierKeys last set; nothing here reads a real keyboard.
  return state_->modifiers;
}

void SimWindowHost::SetShowHandler(std::function<void(WindowHandle)> handler) {
  std::lock_guard lock(state_->mutex);
  // Replaces any earlier handler; Show calls it outside the lock.
  state_->showHandler = std::move(handler);
}

void SimWindowHost::SetModifierKeys(uint32_t keys) {
  std::lock_guard lock(state_->mutex);
  state_->modifiers = keys;
}

std::vector<WindowHandle> SimWindowHost::TopWindows() const {
  std::lock_guard lock(state_->mutex);
  // A copy is returned, so a test may go on holding it while windows are created or destroyed.
  return state_->tops;
}

std::vector<WindowHandle> SimWindowHost::Children(WindowHandle handle) const {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(handle);
  return i ? i->children : std::vector<WindowHandle>{};
}

WindowHandle SimWindowHost::WindowOf(WindowHandle handle) const {
  std::lock_guard lock(state_->mutex);
  return state_->WindowOf(handle);
}

std::optional<ControlKind> SimWindowHost::KindOf(WindowHandle control) const {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(control);
  // Top-level windows have no control kind, so they give nullopt, as unknown handles do.
  if (!i || i->top) return std::nullopt;
  return i->kind;
}

uint32_t SimWindowHost::OptionsOf(WindowHandle control) const {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(control);
  return i ? i->options : 0;
}

bool SimWindowHost::IsShowing(WindowHandle handle) const {
  std::lock_guard lock(state_->mutex);
  // Walks from the item up through its parents: any hidden control on the way gives false, and at
  // the top window the answer is whether it is shown and not minimised.
  for (const Item* i = state_->Find(handle); i; i = state_->Find(i->parent)) {
    if (i->top) return i->shown && !i->minimized;
    if (!i->visible) return false;
  }
  // A chain that ends without reaching a top window, such as an unknown handle, counts as not
  // showing.
  return false;
}

bool SimWindowHost::IsModal(WindowHandle window) const {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(window);
  return i && i->modal;
}

bool SimWindowHost::IsFrozen(WindowHandle window) const {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(window);
  return i && i->frozen;
}

WindowHandle SimWindowHost::ForegroundWindow() const {
  std::lock_guard lock(state_->mutex);
  return state_->foreground;
}

Picture SimWindowHost::PictureOf(WindowHandle control) const {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(control);
  return i ? i->picture : Picture{};
}

std::vector<MenuItem> SimWindowHost::SystemMenuOf(WindowHandle window) const {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(window);
  return i ? i->systemMenu : std::vector<MenuItem>{};
}

bool SimWindowHost::CloseEnabled(WindowHandle window) const {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(window);
  return i && i->closeEnabled;
}

SimAnimation SimWindowHost::AnimationOf(WindowHandle control) const {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(control);
  return i ? i->animation : SimAnimation{};
}

SimGlass SimWindowHost::GlassOf(WindowHandle window) const {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(window);
  return i ? i->glass : SimGlass{};
}

Colour SimWindowHost::BackgroundOf(WindowHandle handle) const {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(handle);
  return i ? i->background : kDefaultColour;
}

BevelSpec SimWindowHost::BevelOf(WindowHandle control) const {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(control);
  return i ? i->bevel : BevelSpec{};
}

ShapeSpec SimWindowHost::ShapeOf(WindowHandle control) const {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(control);
  return i ? i->shape : ShapeSpec{};
}

WindowHandle SimWindowHost::BuddyOf(WindowHandle upDown) const {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(upDown);
  return i ? i->buddy : 0;
}

namespace {

// The first control below `window`, depth first in tab order, that `fits`.
WindowHandle FindBelow(const SimWindowHost::State& st, WindowHandle window,
                       const std::function<bool(const Item&)>& fits) {
  // The search is pre-order: each child is tested before its own children, and the window itself
  // is never tested.
  const Item* i = st.Find(window);
  if (!i) return 0;
  for (WindowHandle c : i->children) {
    if (fits(*st.Find(c))) return c;
    if (WindowHandle inner = FindBelow(st, c, fits)) return inner;
  }
  return 0;
}

}  // namespace

WindowHandle SimWindowHost::FindControl(WindowHandle window, const std::string& text) const {
  std::lock_guard lock(state_->mutex);
  return FindBelow(*state_, window, [&](const Item& c) {
    // The accelerator is stripped from both sides before the case-free compare, so "&OK" matches
    // "ok".
    return text::EqualsNoCase(WithoutAccelerator(c.text), WithoutAccelerator(text));
  });
}

WindowHandle SimWindowHost::FindNamed(WindowHandle window, const std::string& name) const {
  std::lock_guard lock(state_->mutex);
  // Only names are compared here; text plays no part.
  return FindBelow(*state_, window, [&](const Item& c) { return text::EqualsNoCase(c.name, name); });
}

std::string SimWindowHost::NameOf(WindowHandle handle) const {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(handle);
  // An unknown handle gives an empty name, the same as an item created without one.
  return i ? i->name : std::string();
}

}  // namespace qv::platform::sim
