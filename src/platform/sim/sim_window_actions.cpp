// What the simulated user does in the windows of the simulated window host: each action
// is posted to the main thread and carried out there against the windows as they are
// then, refused (and the refusal logged) when a user could not do it, and reported to the
// engine's sink as the events the system would raise.
#include "platform/sim/sim_window_records.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "common/text.h"

namespace qv::platform::sim {
namespace {

// Sets window to the top-level window holding control; control stays 0 when the action was on the
// window itself.
WindowEvent EventOf(State& st, WindowEventKind kind, WindowHandle control) {
  WindowEvent e;
  e.kind = kind;
  e.window = st.WindowOf(control);
  e.control = control == e.window ? 0 : control;
  return e;
}

// The event of an action on an item of a control (a list's line, a menu's command, ...)
// or on a node of a tree.
WindowEvent ItemEvent(State& st, WindowEventKind kind, WindowHandle control, int item) {
  WindowEvent e = EventOf(st, kind, control);
  e.item = item;
  return e;
}

WindowEvent NodeEvent(State& st, WindowEventKind kind, WindowHandle control, TreeNode node) {
  WindowEvent e = EventOf(st, kind, control);
  e.node = node;
  return e;
}

// Moves the focus only to kinds that TakesFocus accepts; using any other control leaves the focus
// where it was. The control must exist.
void FocusOnUse(State& st, WindowHandle control) {
  const Item* c = st.Find(control);
  if (TakesFocus(c->kind, c->options)) st.focus = control;
}

// Clicks a control the user can reach: the events a click raises.
std::optional<WindowEvent> ClickOf(State& st, WindowHandle control, std::string& refusal) {
  // Callers have already made sure the handle is a control, since it is dereferenced here without
  // a check.
  Item& c = *st.Control(control);
  if (!IsClickable(c.kind)) {
    refusal = std::string("a ") + KindName(c.kind) + " does not take clicks";
    return std::nullopt;
  }
  FocusOnUse(st, control);
  if (c.kind == ControlKind::CheckBox) c.checked = !c.checked;
  // Clicking a radio button checks it and unchecks every other radio button under the same parent,
  // even when it was already checked; the Click event is raised either way.
  if (c.kind == ControlKind::RadioButton) {
    for (WindowHandle s : st.Find(c.parent)->children)
      if (Item* si = st.Control(s); si->kind == ControlKind::RadioButton) si->checked = s == control;
  }
  return EventOf(st, WindowEventKind::Click, control);
}

// A node is shown when it exists and every ancestor up to the root (parent 0) is expanded; the
// node's own expansion does not count.
bool NodeReachable(const Item& tree, TreeNode node) {
  auto it = tree.nodes.find(node);
  if (it == tree.nodes.end()) return false;
  for (TreeNode p = it->second.parent; p; p = tree.nodes.at(p).parent)
    if (!tree.nodes.at(p).spec.expanded) return false;
  return true;
}

Item* ReachableTree(State& st, WindowHandle control, TreeNode node, std::string& refusal) {
  Item* c = st.Control(control);
  if (!c || c->kind != ControlKind::TreeView) {
    refusal = "not a tree view";
    return nullptr;
  }
  if (!NodeReachable(*c, node)) {
    refusal = "the node is not shown";
    return nullptr;
  }
  return c;
}

}  // namespace

// Reads the sink under the lock but calls it after releasing, so the sink can call back into the
// host, which takes the same mutex.
void SimWindowHost::Deliver(const WindowEvent& event) {
  WindowEventSink* sink;
  {
    std::lock_guard lock(state_->mutex);
    sink = state_->sink;
  }
  if (sink) sink->OnWindowEvent(event);
}

void SimWindowHost::Act(std::string what, WindowHandle target,
                        std::function<std::optional<WindowEvent>(State&, std::string&)> act) {
  // The state is shared, so an action still waiting when the host goes finds nothing.
  std::weak_ptr<State> weak = state_;
  // Runs later on the UI thread. The general reachability of target is checked first, then the
  // action's own checks. Either refusal becomes a Failed Dialog record, owned by the target's
  // window and with that window's text as caption, the action's description as text and the reason
  // as note.
  ui_.Post([this, weak, what = std::move(what), target, act = std::move(act)] {
    auto st = weak.lock();
    if (!st) return;
    std::optional<WindowEvent> event;
    std::string refusal;
    UiRecord r;
    {
      std::lock_guard lock(st->mutex);
      refusal = st->Unreachable(target);
      if (refusal.empty()) event = act(*st, refusal);
      if (!refusal.empty()) {
        r.kind = UiKind::Dialog;
        r.owner = st->WindowOf(target);
        if (const Item* w = st->Find(r.owner)) r.caption = w->text;
      }
    }
    if (!refusal.empty()) {
      r.text = what;
      r.source = UiRecord::Source::Failed;
      r.note = refusal;
      ui_.Record(std::move(r));
      return;
    }
    // An action that neither refuses nor returns an event, such as DragAt or a Spin that changes
    // nothing, leaves no trace in the log or the sink.
    if (event) Deliver(*event);
  });
}

void SimWindowHost::Click(WindowHandle control) {
  Act("click", control, [control](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    // The handle is checked to be a control here because ClickOf dereferences it.
    if (!st.Control(control)) {
      refusal = "not a control";
      return std::nullopt;
    }
    return ClickOf(st, control, refusal);
  });
}

void SimWindowHost::Type(WindowHandle control, const std::string& typed) {
  Act("type \"" + typed + "\"", control, [control, typed](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    Item* c = st.Control(control);
    if (!c || !IsTextEntry(c->kind)) {
      refusal = "nothing to type into";
      return std::nullopt;
    }
    if (c->readOnly) {
      refusal = "the control is read-only";
      return std::nullopt;
    }
    FocusOnUse(st, control);
    c->rtf.clear();
    // Typing replaces the whole text, clears any rich text, and cuts at maxLength when that is
    // positive: maxLength 5 and "abcdefg" give "abcde".
    c->text = c->maxLength > 0 && int(typed.size()) > c->maxLength ? typed.substr(0, size_t(c->maxLength)) : typed;
    // A combo box loses its selection, since its text was typed instead.
    if (c->kind == ControlKind::ComboBox) c->selection.clear();
    return EventOf(st, WindowEventKind::Change, control);
  });
}

void SimWindowHost::Choose(WindowHandle control, int index) { ChooseItems(control, {index}); }

void SimWindowHost::ChooseItems(WindowHandle control, const std::vector<int>& indexes) {
  std::string what = "choose";
  // The description lists the indexes, as in "choose 1 3".
  for (int i : indexes) what += " " + std::to_string(i);
  Act(what, control, [control, indexes](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    Item* c = st.Control(control);
    if (!c || !IsList(c->kind)) {
      refusal = "not a list";
      return std::nullopt;
    }
    // Every index is checked before anything changes, so one bad index leaves the selection as it
    // was.
    for (int i : indexes)
      if (i < 0 || i >= int(c->items.size())) {
        refusal = "no item " + std::to_string(i);
        return std::nullopt;
      }
    if (SingleChoice(*c) && indexes.size() != 1) {
      refusal = "a single-choice list takes one item";
      return std::nullopt;
    }
    FocusOnUse(st, control);
    Select(*c, indexes);
    // The event carries only the first index; an empty choice, allowed for multi-choice lists,
    // reports -1.
    return ItemEvent(st, WindowEventKind::Select, control, indexes.empty() ? -1 : indexes[0]);
  });
}

void SimWindowHost::ChooseText(WindowHandle control, const std::string& item) {
  Act("choose \"" + item + "\"", control, [control, item](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    Item* c = st.Control(control);
    if (!c || !IsList(c->kind)) {
      refusal = "not a list";
      return std::nullopt;
    }
    // Matches ignoring letter case and takes the first such item.
    auto it = std::find_if(c->items.begin(), c->items.end(), [&](const auto& s) { return text::EqualsNoCase(s, item); });
    if (it == c->items.end()) {
      refusal = "no such item";
      return std::nullopt;
    }
    FocusOnUse(st, control);
    int index = int(it - c->items.begin());
    Select(*c, {index});
    return ItemEvent(st, WindowEventKind::Select, control, index);
  });
}

void SimWindowHost::ToggleItem(WindowHandle control, int index) {
  Act("toggle item " + std::to_string(index), control,
      [control, index](State& st, std::string& refusal) -> std::optional<WindowEvent> {
        Item* c = st.Control(control);
        bool checkable = c && (c->kind == ControlKind::CheckListBox ||
                               (c->kind == ControlKind::ListView && (c->options & control_option::kCheckBoxes)));
        if (!checkable) {
          refusal = "the list has no check boxes";
          return std::nullopt;
        }
        if (index < 0 || index >= int(c->items.size())) {
          refusal = "no item " + std::to_string(index);
          return std::nullopt;
        }
        FocusOnUse(st, control);
        // Flips this item's check; checks is indexed like items.
        c->checks[size_t(index)] = !c->checks[size_t(index)];
        return ItemEvent(st, WindowEventKind::ItemCheck, control, index);
      });
}

void SimWindowHost::ChooseNode(WindowHandle control, TreeNode node) {
  Act("choose a node", control, [control, node](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    Item* c = ReachableTree(st, control, node, refusal);
    if (!c) return std::nullopt;
    FocusOnUse(st, control);
    // Choosing the node already selected still moves the focus but raises no event.
    if (c->selected == node) return std::nullopt;
    c->selected = node;
    return NodeEvent(st, WindowEventKind::Select, control, node);
  });
}

void SimWindowHost::ToggleNode(WindowHandle control, TreeNode node) {
  Act("toggle a node", control, [control, node](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    Item* c = ReachableTree(st, control, node, refusal);
    if (!c) return std::nullopt;
    if (!(c->options & control_option::kCheckBoxes)) {
      refusal = "the tree has no check boxes";
      return std::nullopt;
    }
    FocusOnUse(st, control);
    c->nodes[node].spec.checked = !c->nodes[node].spec.checked;
    return NodeEvent(st, WindowEventKind::ItemCheck, control, node);
  });
}

// Posts up to three actions in turn: a choose for a click on icon or label, the MouseUp with its
// point, and a check toggle for a click on the state icon of a tree with check boxes.
void SimWindowHost::ClickNode(WindowHandle control, TreeNode node, TreeHit part, int button) {
  // A click on a node's icon or text selects it on the press.
  if (part == TreeHit::Icon || part == TreeHit::Label) ChooseNode(control, node);
  Act("click a node", control, [control, node, part, button](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    Item* c = ReachableTree(st, control, node, refusal);
    if (!c) return std::nullopt;
    // The point of the click: the middle of the part, from the text's rectangle.
    std::vector<std::pair<TreeNode, int>> rows;
    // VisibleNodes lists the shown rows with their depth; the node is among them because
    // ReachableTree accepted it.
    VisibleNodes(*c, 0, 0, rows);
    int row = 0;
    while (rows[size_t(row)].first != node) ++row;
    // Text starts one indent per level plus one; a state image takes 16 and an icon its width plus
    // 3. At depth 1 with check boxes and 16-wide icons, the state image is at 2*kTreeIndent, the
    // icon 16 further and the text 19 after that. x is 8 into an icon or 4 into the text.
    int textLeft = (rows[size_t(row)].second + 1) * kTreeIndent;
    bool states = (c->options & control_option::kCheckBoxes) || !c->stateImages.empty();
    int stateLeft = textLeft;
    if (states) textLeft += 16;
    int iconLeft = textLeft;
    if (!c->images.empty()) textLeft += c->images[0].width + 3;
    WindowEvent e = NodeEvent(st, WindowEventKind::MouseUp, control, node);
    e.hit = part;
    e.button = button;
    // y is the middle of the node's row.
    e.y = row * kTreeRow + kTreeRow / 2;
    e.x = part == TreeHit::StateIcon ? stateLeft + 8 : part == TreeHit::Icon ? iconLeft + 8 : textLeft + 4;
    return e;
  });
  // A check box changes after the click is reported, as the tree does it.
  if (part == TreeHit::StateIcon && (OptionsOf(control) & control_option::kCheckBoxes)) ToggleNode(control, node);
}

void SimWindowHost::Slide(WindowHandle control, int position) {
  Act("slide to " + std::to_string(position), control,
      [control, position](State& st, std::string& refusal) -> std::optional<WindowEvent> {
        Item* c = st.Control(control);
        if (!c || c->kind != ControlKind::TrackBar) {
          refusal = "not a track bar";
          return std::nullopt;
        }
        FocusOnUse(st, control);
        // Positions are clamped: with range 0..10, sliding to 15 gives 10. The Change event comes
        // even when the position stays the same.
        c->position = std::clamp(position, c->min, c->max);
        return EventOf(st, WindowEventKind::Change, control);
      });
}

void SimWindowHost::Spin(WindowHandle control, int steps) {
  Act("spin " + std::to_string(steps), control, [control, steps](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    Item* c = st.Control(control);
    if (!c || c->kind != ControlKind::UpDown) {
      refusal = "not an up-down";
      return std::nullopt;
    }
    // The arrows start from what the buddy shows.
    if (const Item* b = st.Control(c->buddy)) {
      char* end = nullptr;
      long typed = std::strtol(b->text.c_str(), &end, 10);
      if (!b->text.empty() && *end == '\0') c->position = int(std::clamp<long>(typed, c->min, c->max));
    }
    int before = c->position;
    // Each step moves by one; past an end the position wraps with kWrap or otherwise stays. With
    // range 0..3 at 3 and two steps up, kWrap gives 0 then 1; without it the position stays 3,
    // which raises no event.
    for (int k = 0; k < std::abs(steps); ++k) {
      int next = c->position + (steps > 0 ? 1 : -1);
      if (next > c->max) next = (c->options & control_option::kWrap) ? c->min : c->max;
      if (next < c->min) next = (c->options & control_option::kWrap) ? c->max : c->min;
      c->position = next;
    }
    // The buddy shows the result even when nothing changed, replacing any out-of-range text it
    // held.
    ShowInBuddy(st, *c);
    if (c->position == before) return std::nullopt;  // at its end: the arrow does nothing
    return ItemEvent(st, WindowEventKind::Change, control, c->position);
  });
}

void SimWindowHost::ScrollTo(WindowHandle control, int position) {
  Act("scroll to " + std::to_string(position), control,
      [control, position](State& st, std::string& refusal) -> std::optional<WindowEvent> {
        Item* c = st.Control(control);
        if (!c || !Scrolls(c->kind)) {
          refusal = "nothing to scroll";
          return std::nullopt;
        }
        // The requested position is stored first, then replaced by the position ScrollOf gives for
        // the control with it.
        c->scroll = position;
        c->scroll = ScrollOf(*c).position;
        return EventOf(st, WindowEventKind::Scroll, control);
      });
}

// Asks for 1 << 30; the position kept is whatever ScrollTo's ScrollOf step makes of it.
void SimWindowHost::ScrollToEnd(WindowHandle control) { ScrollTo(control, 1 << 30); }

void SimWindowHost::ClickLink(WindowHandle control, const std::string& link) {
  Act("click the link " + link, control, [control, link](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    Item* c = st.Control(control);
    // The link only has to occur, with matching letter case, somewhere in the control's plain
    // text.
    if (!c || c->kind != ControlKind::RichText || PlainText(*c).find(link) == std::string::npos) {
      refusal = "no such link";
      return std::nullopt;
    }
    WindowEvent e = EventOf(st, WindowEventKind::Link, control);
    e.text = link;
    return e;
  });
}

void SimWindowHost::PressKey(WindowHandle control, int key) {
  Act("press key " + std::to_string(key), control, [control, key](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    Item* c = st.Control(control);
    if (!c) {
      refusal = "not a control";
      return std::nullopt;
    }
    // Any key press first moves the focus to the control when its kind takes focus.
    FocusOnUse(st, control);
    // Return is an ordinary key in a memo or rich text. Return elsewhere, and Escape, act on the
    // dialog's buttons.
    bool dialogKey = (key == vkey::kReturn && !(c->kind == ControlKind::Memo || c->kind == ControlKind::RichText)) ||
                     key == vkey::kEscape;
    if (!dialogKey) {
      WindowEvent e = EventOf(st, WindowEventKind::KeyUp, control);
      e.key = key;
      return e;
    }
    // The dialog keys press a button: Enter the focused one or the default one, Escape
    // the cancel one; nothing happens when there is none the user could press.
    WindowHandle window = st.WindowOf(control);
    WindowHandle button = 0;
    if (key == vkey::kReturn)
      button = c->kind == ControlKind::Button ? control : st.FindOption(window, control_option::kDefaultButton);
    else
      button = st.FindOption(window, control_option::kCancelButton);
    // With no button, or one the user cannot reach, nothing happens and no refusal is logged.
    if (!button || !st.Unreachable(button).empty()) return std::nullopt;
    return ClickOf(st, button, refusal);
  });
}

void SimWindowHost::PressMnemonic(WindowHandle window, char letter) {
  std::string what = std::string("press Alt+") + letter;
  Act(what, window, [window, letter](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    if (!st.Top(window)) {
      refusal = "not a window";
      return std::nullopt;
    }
    // Letters are compared upper-cased, so 'a' and 'A' are the same mnemonic.
    const char wanted = char(std::toupper(static_cast<unsigned char>(letter)));
    std::vector<WindowHandle> order;
    st.TabOrder(window, order);
    // The search starts at the focused control, as the dialog manager's does.
    if (auto at = std::find(order.begin(), order.end(), st.focus); at != order.end())
      std::rotate(order.begin(), at, order.end());
    // The first match in the rotated order wins, starting with the focused control itself;
    // unreachable matches are passed over.
    for (size_t k = 0; k < order.size(); ++k) {
      const Item& c = *st.Find(order[k]);
      if (MnemonicOf(c.text) != wanted || !st.Unreachable(order[k]).empty()) continue;
      if (c.kind == ControlKind::Button || c.kind == ControlKind::CheckBox || c.kind == ControlKind::RadioButton)
        return ClickOf(st, order[k], refusal);
      // A label or a group's caption hands the focus to the control after it.
      for (size_t n = k + 1; n < order.size(); ++n) {
        const Item& next = *st.Find(order[n]);
        if (TakesFocus(next.kind, next.options) && st.Unreachable(order[n]).empty()) {
          st.focus = order[n];
          break;
        }
      }
      return std::nullopt;
    }
    refusal = "no control has that letter";
    return std::nullopt;
  });
}

void SimWindowHost::DragAt(WindowHandle window, int x, int y, int dx, int dy) {
  Act("drag at " + std::to_string(x) + "," + std::to_string(y), window,
      [window, x, y, dx, dy](State& st, std::string& refusal) -> std::optional<WindowEvent> {
        Item* w = st.Top(window);
        if (!w) {
          refusal = "not a window";
          return std::nullopt;
        }
        Frame f = FrameOf(w->spec.border);
        // The client size is the window's bounds less both frame sides and the caption.
        const int width = w->bounds.width - 2 * f.side, height = w->bounds.height - f.caption - 2 * f.side;
        const GlassFrame& g = w->glass.frame;
        bool inside = x >= 0 && y >= 0 && x < width && y < height;
        // Glass covers the whole client area for a sheet, and otherwise only the margins. With
        // width 400, g.left 10 and the other margins 0, x 5 is on glass and x 200 is not.
        bool glass = g.enabled && (g.sheet || x < g.left || y < g.top || x >= width - g.right || y >= height - g.bottom);
        if (!inside || !glass) {
          refusal = "the point is not on glass";
          return std::nullopt;
        }
        // A visible child containing the point blocks the drag, unless it is a bevel or a shape.
        for (WindowHandle c : w->children) {
          const Item& ci = *st.Find(c);
          const Rect& b = ci.bounds;
          if (ci.visible && x >= b.left && y >= b.top && x < b.left + b.width && y < b.top + b.height &&
              ci.kind != ControlKind::Bevel && ci.kind != ControlKind::Shape) {
            refusal = "a control is at the point";
            return std::nullopt;
          }
        }
        // The window moves by dx, dy without any event being raised.
        w->bounds.left += dx;
        w->bounds.top += dy;
        return std::nullopt;
      });
}

// Window 0 deactivates everything and skips the reachability check. When the foreground changes,
// the window losing it gets Activated with item 0 before the new one gets item 1. Activating the
// current foreground window raises nothing.
void SimWindowHost::ActivateByUser(WindowHandle window) {
  std::weak_ptr<State> weak = state_;
  ui_.Post([this, weak, window] {
    auto st = weak.lock();
    if (!st) return;
    std::vector<WindowEvent> events;
    std::string refusal;
    {
      std::lock_guard lock(st->mutex);
      if (window) refusal = st->Unreachable(window);
      if (refusal.empty() && st->foreground != window) {
        // The one that loses the activation hears of it first.
        if (st->Top(st->foreground)) events.push_back(ItemEvent(*st, WindowEventKind::Activated, st->foreground, 0));
        if (window) events.push_back(ItemEvent(*st, WindowEventKind::Activated, window, 1));
        st->foreground = window;
      }
    }
    if (!refusal.empty()) {
      // Refusals are logged with the window as owner and "activate" as text.
      ui_.Record({UiKind::Dialog, window, "activate", "", 0, 0, "", UiRecord::Source::Failed, refusal});
      return;
    }
    for (const auto& e : events) Deliver(e);
  });
}

void SimWindowHost::Close(WindowHandle window) {
  // Only asks the engine to close; the window's state is not touched here.
  Act("close", window, [window](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    if (!st.Top(window)) {
      refusal = "not a window";
      return std::nullopt;
    }
    return EventOf(st, WindowEventKind::CloseRequest, window);
  });
}

void SimWindowHost::MinimizeByUser(WindowHandle window) {
  Act("minimise", window, [window](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    Item* w = st.Top(window);
    // Minimising needs both a minimise box and a system menu.
    if (!w || !w->spec.minimizeBox || !w->spec.systemMenu) {
      refusal = "the window has no minimise box";
      return std::nullopt;
    }
    w->minimized = true;
    return EventOf(st, WindowEventKind::Minimized, window);
  });
}

void SimWindowHost::ChooseSystemMenu(WindowHandle window, int id) {
  Act("system menu " + std::to_string(id), window, [window, id](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    Item* w = st.Top(window);
    if (!w || !w->spec.systemMenu) {
      refusal = "the window has no system menu";
      return std::nullopt;
    }
    // Close is judged by closeEnabled, not by the systemMenu list, and raises a CloseRequest like
    // Close does.
    if (id == kSystemClose) {
      if (!w->closeEnabled) {
        refusal = "Close is greyed";
        return std::nullopt;
      }
      return EventOf(st, WindowEventKind::CloseRequest, window);
    }
    auto it = std::find_if(w->systemMenu.begin(), w->systemMenu.end(), [&](const MenuItem& m) { return m.id == id; });
    // Missing and disabled items are refused alike.
    if (it == w->systemMenu.end() || !it->enabled) {
      refusal = "no such item in the system menu";
      return std::nullopt;
    }
    return ItemEvent(st, WindowEventKind::MenuCommand, window, id);
  });
}

void SimWindowHost::ClickThumbnailButton(WindowHandle window, int id) {
  // The thumbnail shows over the taskbar also while the window is minimised.
  std::weak_ptr<State> weak = state_;
  ui_.Post([this, weak, window, id] {
    auto st = weak.lock();
    if (!st) return;
    std::optional<WindowEvent> event;
    {
      std::lock_guard lock(st->mutex);
      // No reachability check here, unlike Act: the window only has to be shown and have a
      // thumbnail button with this id.
      Item* w = st->Top(window);
      if (w && w->shown && w->taskbar.thumbnailButton == id)
        event = ItemEvent(*st, WindowEventKind::ThumbnailButton, window, id);
    }
    if (event) Deliver(*event);
    else ui_.Record({UiKind::Dialog, window, "thumbnail button " + std::to_string(id), "", 0, 0, "",
                     UiRecord::Source::Failed, "the window has no such thumbnail button"});
  });
}

void SimWindowHost::ClickTray(bool twice) {
  std::weak_ptr<State> weak = state_;
  ui_.Post([this, weak, twice] {
    auto st = weak.lock();
    if (!st) return;
    bool visible;
    {
      std::lock_guard lock(st->mutex);
      visible = st->tray.visible;
    }
    if (!visible) {
      ui_.Record({UiKind::Dialog, 0, "tray click", "", 0, 0, "", UiRecord::Source::Failed, "no tray icon"});
      return;
    }
    // The tray event has no window or control; only its kind is set.
    WindowEvent e;
    e.kind = twice ? WindowEventKind::TrayDoubleClick : WindowEventKind::TrayClick;
    Deliver(e);
  });
}

}  // namespace qv::platform::sim
