#pragma once
// What the simulated window host keeps: one item per window and control it made, with
// the state the system keeps for it, and the state the host's parts share. Shared by the
// host's source files only.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sim/sim_window_host.h"

namespace qv::platform::sim {

// The frame a border style puts around the client area, in pixels.
struct Frame {
  int side;
  int caption;
};

inline Frame FrameOf(BorderStyle border) {
  switch (border) {
    case BorderStyle::None: return {0, 0};
    case BorderStyle::Single:
    case BorderStyle::Dialog: return {3, 22};
    case BorderStyle::Sizeable: return {8, 22};
    case BorderStyle::ToolWindow: return {3, 18};
  }
  return {0, 0};
}

inline constexpr int kLineHeight = 13;
inline constexpr int kCharWidth = 6;
inline constexpr int kScrollBarWidth = 17;
inline constexpr int kTreeRow = 18;
inline constexpr int kTreeIndent = 19;
inline constexpr int kTreeCharWidth = 7;
inline constexpr int kSystemClose = 0xF060;

inline bool IsTextEntry(ControlKind k) {
  return k == ControlKind::Edit || k == ControlKind::Memo || k == ControlKind::RichText || k == ControlKind::ComboBox;
}

inline bool IsList(ControlKind k) {
  return k == ControlKind::ListBox || k == ControlKind::CheckListBox || k == ControlKind::ComboBox ||
         k == ControlKind::DropDownList || k == ControlKind::ListView || k == ControlKind::Tabs;
}

inline bool IsCombo(ControlKind k) { return k == ControlKind::ComboBox || k == ControlKind::DropDownList; }

inline bool IsClickable(ControlKind k) {
  return k == ControlKind::Button || k == ControlKind::CheckBox || k == ControlKind::RadioButton ||
         k == ControlKind::Label || k == ControlKind::Image || k == ControlKind::Panel || k == ControlKind::Shape;
}

inline bool TakesFocus(ControlKind k, uint32_t options) {
  if (k == ControlKind::Button) return !(options & control_option::kFlat);  // a speed button never has it
  return !(k == ControlKind::Label || k == ControlKind::Image || k == ControlKind::Panel ||
           k == ControlKind::GroupBox || k == ControlKind::ProgressBar || k == ControlKind::UpDown ||
           k == ControlKind::Animation || k == ControlKind::Bevel || k == ControlKind::Shape);
}

inline bool Scrolls(ControlKind k) { return k == ControlKind::Memo || k == ControlKind::RichText; }

struct SimNode {
  TreeNode parent = 0;
  TreeNodeSpec spec;
};

struct Item {
  WindowHandle parent = 0;
  bool top = false;
  ControlKind kind = ControlKind::Label;
  uint32_t options = 0;
  std::string text;
  std::string name;  // what the setup calls it
  std::string rtf;  // rich text as set, when it was RTF
  Rect bounds;      // a top-level window: its outer rectangle
  bool enabled = true;
  bool visible = true;
  bool readOnly = false;
  bool checked = false;
  int maxLength = 0;
  FontSpec font;
  Colour background = kDefaultColour;
  std::vector<WindowHandle> children;
  // Lists.
  std::vector<std::string> items;
  std::vector<bool> checks;
  std::vector<std::vector<std::string>> cells;
  std::vector<ListColumn> columns;
  std::vector<int> selection;
  // Bars.
  int min = 0;
  int max = 100;
  int position = 0;
  bool marquee = false;
  Picture picture;
  // Up-downs, animations, bevels and shapes.
  WindowHandle buddy = 0;
  SimAnimation animation;
  bool animationOpen = false;
  BevelSpec bevel;
  ShapeSpec shape;
  // Trees.
  std::vector<Picture> images;
  std::vector<Picture> stateImages;
  std::map<TreeNode, SimNode> nodes;
  std::vector<TreeNode> nodeOrder;  // order of insertion, which is the order of siblings
  TreeNode selected = 0;
  int scroll = 0;
  // Top-level windows.
  WindowSpec spec;
  bool shown = false;
  bool modal = false;
  bool minimized = false;
  bool frozen = false;
  bool blocked = false;                // disabled by a modal window
  std::vector<WindowHandle> blocking;  // the windows this modal one disabled
  std::vector<MenuItem> systemMenu;
  bool closeEnabled = true;
  WindowHandle lastFocus = 0;  // the control that had the focus when the window was hidden
  SimTaskbarButton taskbar;
  SimGlass glass;
};

struct SimWindowHost::State {
  mutable std::mutex mutex;
  std::map<WindowHandle, Item> items;
  std::vector<WindowHandle> tops;
  WindowHandle next = 0x10010;
  TreeNode nextNode = 0x40000;
  WindowHandle focus = 0;
  WindowHandle foreground = 0;
  WindowEventSink* sink = nullptr;
  std::function<void(WindowHandle)> showHandler;
  uint32_t modifiers = 0;
  SimTray tray;

  Item* Find(WindowHandle h) {
    auto it = items.find(h);
    return it == items.end() ? nullptr : &it->second;
  }
  const Item* Find(WindowHandle h) const {
    auto it = items.find(h);
    return it == items.end() ? nullptr : &it->second;
  }
  Item* Control(WindowHandle h) {
    Item* i = Find(h);
    return i && !i->top ? i : nullptr;
  }
  Item* Top(WindowHandle h) {
    Item* i = Find(h);
    return i && i->top ? i : nullptr;
  }
  WindowHandle WindowOf(WindowHandle h) const {
    for (const Item* i = Find(h); i; i = Find(i->parent)) {
      if (i->top) return h;
      h = i->parent;
    }
    return 0;
  }
  bool Contains(WindowHandle ancestor, WindowHandle h) const {
    for (; h; h = Find(h) ? Find(h)->parent : 0)
      if (h == ancestor) return true;
    return false;
  }

  // Why the user cannot reach a control or window now; empty when they can.
  std::string Unreachable(WindowHandle h) const {
    const Item* i = Find(h);
    if (!i) return "no such window";
    for (WindowHandle at = h; at;) {
      const Item* a = Find(at);
      if (a->top) {
        if (!a->shown) return "the window is not shown";
        if (a->minimized) return "the window is minimised";
        if (a->blocked) return "a modal window blocks the window";
        if (!a->enabled) return "the window is disabled";
        break;
      }
      if (!a->visible) return at == h ? "the control is hidden" : "a parent of the control is hidden";
      if (!a->enabled) return at == h ? "the control is disabled" : "a parent of the control is disabled";
      at = a->parent;
    }
    return {};
  }

  void Unblock(Item& modal) {
    for (WindowHandle b : modal.blocking)
      if (Item* w = Top(b)) w->blocked = false;
    modal.blocking.clear();
    modal.modal = false;
  }

  void Erase(WindowHandle h) {
    Item* i = Find(h);
    if (!i) return;
    std::vector<WindowHandle> children = i->children;
    for (WindowHandle c : children) Erase(c);
    i = Find(h);
    if (i->top) {
      Unblock(*i);
      tops.erase(std::remove(tops.begin(), tops.end(), h), tops.end());
    } else if (Item* p = Find(i->parent)) {
      p->children.erase(std::remove(p->children.begin(), p->children.end(), h), p->children.end());
    }
    if (focus == h) focus = 0;
    if (foreground == h) foreground = 0;
    items.erase(h);
  }

  // The first control in tab order of a window that takes the focus and can.
  WindowHandle FirstTabStop(WindowHandle h) const {
    const Item* i = Find(h);
    if (!i) return 0;
    for (WindowHandle c : i->children) {
      const Item* ci = Find(c);
      if (!ci->visible || !ci->enabled) continue;
      if (TakesFocus(ci->kind, ci->options)) return c;
      if (WindowHandle inner = FirstTabStop(c)) return inner;
    }
    return 0;
  }

  WindowHandle FindOption(WindowHandle h, uint32_t option) const {
    const Item* i = Find(h);
    if (!i) return 0;
    for (WindowHandle c : i->children) {
      if (Find(c)->options & option) return c;
      if (WindowHandle inner = FindOption(c, option)) return inner;
    }
    return 0;
  }

  // The controls of a window at any depth, in tab order.
  void TabOrder(WindowHandle h, std::vector<WindowHandle>& out) const {
    for (WindowHandle c : Find(h)->children) {
      out.push_back(c);
      TabOrder(c, out);
    }
  }

  // The button that looks like the one Enter presses: the focused one, else the
  // window's default button.
  WindowHandle DefaultLook(WindowHandle window) const {
    const Item* f = Find(focus);
    if (f && !f->top && f->kind == ControlKind::Button && Contains(window, focus)) return focus;
    return FindOption(window, control_option::kDefaultButton);
  }

  TreeNode AddNode(Item& tree, TreeNode parent, const TreeNodeSpec& spec) {
    TreeNode id = nextNode++;
    tree.nodes[id] = {parent, spec};
    tree.nodeOrder.push_back(id);
    return id;
  }
};

using State = SimWindowHost::State;

// An up-down shows its position in its buddy, as the system writes a number.
void ShowInBuddy(State& st, const Item& upDown);

// Lists and trees, in sim_window_lists.cpp.
//
// The children of a tree node (0: the top level) in the order of siblings, and the nodes
// the user can see, top to bottom, with their depth.
std::vector<TreeNode> ChildrenOf(const Item& tree, TreeNode parent);
void VisibleNodes(const Item& tree, TreeNode parent, int depth, std::vector<std::pair<TreeNode, int>>& out);
bool SingleChoice(const Item& i);
// The items become the list's selection, as far as it takes them; a combo box shows the
// first as its text.
void Select(Item& i, std::vector<int> indexes);

// Text and descriptions, in sim_window_text.cpp.
const char* KindName(ControlKind kind);
// The letter a caption marks with "&" for Alt, upper-cased; 0 for none.
char MnemonicOf(std::string_view s);
// A caption as the user reads it: without the accelerator marks ("&&" is one "&").
std::string WithoutAccelerator(std::string_view s);
bool IsRtf(std::string_view text);
// What a control shows: rich text without its control words.
std::string PlainText(const Item& i);
ScrollState ScrollOf(const Item& i);
// A window or control as the user sees it, and what is inside it (Describe).
void DescribeItem(const State& st, WindowHandle h, int depth, std::string& out);

}  // namespace qv::platform::sim
