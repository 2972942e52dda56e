#include "platform/sim/sim_window_host.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <set>

#include "common/text.h"

namespace qv::platform::sim {
namespace {

// The frame a border style puts around the client area, in pixels.
struct Frame {
  int side;
  int caption;
};

Frame FrameOf(BorderStyle border) {
  switch (border) {
    case BorderStyle::None: return {0, 0};
    case BorderStyle::Single:
    case BorderStyle::Dialog: return {3, 22};
    case BorderStyle::Sizeable: return {8, 22};
    case BorderStyle::ToolWindow: return {3, 18};
  }
  return {0, 0};
}

constexpr int kLineHeight = 13;
constexpr int kCharWidth = 6;
constexpr int kScrollBarWidth = 17;
constexpr int kTreeRow = 18;
constexpr int kTreeIndent = 19;
constexpr int kTreeCharWidth = 7;
constexpr int kSystemClose = 0xF060;

const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label: return "Label";
    case ControlKind::Edit: return "Edit";
    case ControlKind::Memo: return "Memo";
    case ControlKind::RichText: return "RichText";
    case ControlKind::Button: return "Button";
    case ControlKind::CheckBox: return "CheckBox";
    case ControlKind::RadioButton: return "RadioButton";
    case ControlKind::GroupBox: return "GroupBox";
    case ControlKind::Panel: return "Panel";
    case ControlKind::ListBox: return "ListBox";
    case ControlKind::CheckListBox: return "CheckListBox";
    case ControlKind::ComboBox: return "ComboBox";
    case ControlKind::DropDownList: return "DropDownList";
    case ControlKind::ProgressBar: return "ProgressBar";
    case ControlKind::TrackBar: return "TrackBar";
    case ControlKind::Image: return "Image";
    case ControlKind::TreeView: return "TreeView";
    case ControlKind::ListView: return "ListView";
    case ControlKind::Tabs: return "Tabs";
    case ControlKind::UpDown: return "UpDown";
    case ControlKind::Animation: return "Animation";
    case ControlKind::Bevel: return "Bevel";
    case ControlKind::Shape: return "Shape";
  }
  return "Control";
}

const char* AnimationName(CommonAnimation a) {
  switch (a) {
    case CommonAnimation::FindFolder: return "find folder";
    case CommonAnimation::FindFile: return "find file";
    case CommonAnimation::FindComputer: return "find computer";
    case CommonAnimation::CopyFiles: return "copy files";
    case CommonAnimation::CopyOneFile: return "copy file";
    case CommonAnimation::RecycleFile: return "recycle file";
    case CommonAnimation::EmptyRecycle: return "empty recycle bin";
    case CommonAnimation::DeleteOneFile: return "delete file";
  }
  return "animation";
}

const char* BevelName(BevelShape b) {
  switch (b) {
    case BevelShape::Box: return "box";
    case BevelShape::Frame: return "frame";
    case BevelShape::TopLine: return "top line";
    case BevelShape::BottomLine: return "bottom line";
    case BevelShape::LeftLine: return "left line";
    case BevelShape::RightLine: return "right line";
    case BevelShape::Spacer: return "spacer";
  }
  return "bevel";
}

const char* ShapeName(ShapeKind k) {
  switch (k) {
    case ShapeKind::Rectangle: return "rectangle";
    case ShapeKind::Square: return "square";
    case ShapeKind::RoundRect: return "rounded rectangle";
    case ShapeKind::RoundSquare: return "rounded square";
    case ShapeKind::Ellipse: return "ellipse";
    case ShapeKind::Circle: return "circle";
  }
  return "shape";
}

bool IsTextEntry(ControlKind k) {
  return k == ControlKind::Edit || k == ControlKind::Memo || k == ControlKind::RichText || k == ControlKind::ComboBox;
}
bool IsList(ControlKind k) {
  return k == ControlKind::ListBox || k == ControlKind::CheckListBox || k == ControlKind::ComboBox ||
         k == ControlKind::DropDownList || k == ControlKind::ListView || k == ControlKind::Tabs;
}
bool IsCombo(ControlKind k) { return k == ControlKind::ComboBox || k == ControlKind::DropDownList; }
bool IsClickable(ControlKind k) {
  return k == ControlKind::Button || k == ControlKind::CheckBox || k == ControlKind::RadioButton ||
         k == ControlKind::Label || k == ControlKind::Image || k == ControlKind::Panel || k == ControlKind::Shape;
}
bool TakesFocus(ControlKind k, uint32_t options) {
  if (k == ControlKind::Button) return !(options & control_option::kFlat);  // a speed button never has it
  return !(k == ControlKind::Label || k == ControlKind::Image || k == ControlKind::Panel ||
           k == ControlKind::GroupBox || k == ControlKind::ProgressBar || k == ControlKind::UpDown ||
           k == ControlKind::Animation || k == ControlKind::Bevel || k == ControlKind::Shape);
}
bool Scrolls(ControlKind k) { return k == ControlKind::Memo || k == ControlKind::RichText; }

// The letter a caption marks with "&" for Alt, upper-cased; 0 for none.
char MnemonicOf(std::string_view s) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '&') continue;
    if (s[i + 1] != '&') return char(std::toupper(static_cast<unsigned char>(s[i + 1])));
    ++i;
  }
  return 0;
}

// A caption as the user reads it: without the accelerator marks ("&&" is one "&").
std::string WithoutAccelerator(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

// The text of RTF without its control words and hidden groups: what a rich edit shows.
std::string RtfPlainText(std::string_view rtf) {
  std::string out;
  std::vector<bool> hidden{false};
  for (size_t i = 0; i < rtf.size();) {
    char c = rtf[i];
    if (c == '{') {
      bool h = hidden.back();
      // Destinations that hold no text: "{\*...}" and the tables before the text.
      for (std::string_view d : {"{\\*", "{\\fonttbl", "{\\colortbl", "{\\stylesheet", "{\\info", "{\\pict"})
        if (rtf.substr(i, d.size()) == d) h = true;
      hidden.push_back(h);
      ++i;
    } else if (c == '}') {
      if (hidden.size() > 1) hidden.pop_back();
      ++i;
    } else if (c == '\\' && i + 1 < rtf.size()) {
      char n = rtf[i + 1];
      if (n == '\\' || n == '{' || n == '}') {
        if (!hidden.back()) out += n;
        i += 2;
      } else if (n == '\'' && i + 3 < rtf.size()) {
        // A character by its code: two hexadecimal digits.
        unsigned value = 0;
        for (char h : rtf.substr(i + 2, 2))
          value = value * 16 + unsigned(std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10) & 15);
        if (!hidden.back()) out += char(value);
        i += 4;
      } else if (std::isalpha(static_cast<unsigned char>(n))) {
        size_t j = i + 1;
        while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
        std::string word(rtf.substr(i + 1, j - i - 1));
        if (j < rtf.size() && (rtf[j] == '-' || std::isdigit(static_cast<unsigned char>(rtf[j])))) {
          ++j;
          while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j]))) ++j;
        }
        if (j < rtf.size() && rtf[j] == ' ') ++j;
        if (!hidden.back()) {
          if (word == "par" || word == "line") out += "\r\n";
          else if (word == "tab") out += '\t';
          else if (word == "bullet") out += '\x95';
        }
        i = j;
      } else {
        if (n == '~' && !hidden.back()) out += '\xA0';  // a blank that does not break
        i += 2;
      }
    } else {
      if (!hidden.back() && c != '\r' && c != '\n') out += c;
      ++i;
    }
  }
  // A rich edit shows no break after the last paragraph.
  if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
  return out;
}

bool IsRtf(std::string_view text) { return text.substr(0, 5) == "{\\rtf"; }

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

}  // namespace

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

namespace {

using State = SimWindowHost::State;

std::vector<TreeNode> ChildrenOf(const Item& tree, TreeNode parent) {
  std::vector<TreeNode> out;
  for (TreeNode n : tree.nodeOrder)
    if (tree.nodes.at(n).parent == parent) out.push_back(n);
  return out;
}

// Nodes the user can see, top to bottom, with their depth.
void VisibleNodes(const Item& tree, TreeNode parent, int depth, std::vector<std::pair<TreeNode, int>>& out) {
  for (TreeNode n : ChildrenOf(tree, parent)) {
    out.push_back({n, depth});
    if (tree.nodes.at(n).spec.expanded) VisibleNodes(tree, n, depth + 1, out);
  }
}

bool NodeReachable(const Item& tree, TreeNode node) {
  auto it = tree.nodes.find(node);
  if (it == tree.nodes.end()) return false;
  for (TreeNode p = it->second.parent; p; p = tree.nodes.at(p).parent)
    if (!tree.nodes.at(p).spec.expanded) return false;
  return true;
}

void RemoveNodes(Item& tree, TreeNode node) {
  for (TreeNode c : ChildrenOf(tree, node)) RemoveNodes(tree, c);
  if (!node) return;
  tree.nodes.erase(node);
  tree.nodeOrder.erase(std::remove(tree.nodeOrder.begin(), tree.nodeOrder.end(), node), tree.nodeOrder.end());
  if (tree.selected == node) tree.selected = 0;
}

std::string PlainText(const Item& i) { return i.rtf.empty() ? i.text : RtfPlainText(i.rtf); }

bool SingleChoice(const Item& i) { return IsCombo(i.kind) || !(i.options & control_option::kMultiSelect); }

void Select(Item& i, std::vector<int> indexes) {
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  std::erase_if(indexes, [&](int x) { return x < 0 || x >= int(i.items.size()); });
  if (SingleChoice(i) && indexes.size() > 1) indexes.resize(1);
  i.selection = indexes;
  if (IsCombo(i.kind)) i.text = indexes.empty() ? (i.kind == ControlKind::DropDownList ? "" : i.text) : i.items[indexes[0]];
}

int LinesOf(const Item& i) {
  std::string shown = PlainText(i);
  std::vector<std::string> lines = text::SplitLines(shown);
  // A break at the end starts one more, empty, line.
  if (shown.empty() || shown.back() == '\n' || shown.back() == '\r') lines.emplace_back();
  if (!(i.options & control_option::kWordWrap)) return int(lines.size());
  int room = i.bounds.width - 8 - ((i.options & control_option::kVerticalScroll) ? kScrollBarWidth : 0);
  int perLine = std::max(1, room / kCharWidth);
  int count = 0;
  for (const auto& l : lines) count += std::max(1, int((l.size() + perLine - 1) / perLine));
  return count;
}

ScrollState ScrollOf(const Item& i) {
  ScrollState s;
  s.bar = (i.options & control_option::kVerticalScroll) != 0;
  s.page = std::max(1, (i.bounds.height - 4) / kLineHeight);
  s.max = std::max(0, LinesOf(i) - 1);
  s.position = std::clamp(i.scroll, 0, std::max(0, s.max - s.page + 1));
  return s;
}

void DescribeItem(const State& st, WindowHandle h, int depth, std::string& out) {
  const Item& i = *st.Find(h);
  const WindowHandle defaultLook = st.DefaultLook(st.WindowOf(h));
  if (!i.top && !i.visible) return;
  out += std::string(size_t(depth) * 2, ' ');
  if (i.top) {
    out += "Window \"" + i.text + "\" " + std::to_string(i.bounds.width) + "x" + std::to_string(i.bounds.height);
    if (i.modal) out += " (modal)";
  } else {
    out += KindName(i.kind);
    std::string shown = i.kind == ControlKind::RichText ? PlainText(i) : i.text;
    if ((i.options & control_option::kPassword) && i.kind == ControlKind::Edit) shown = std::string(shown.size(), '*');
    if (!shown.empty() || IsTextEntry(i.kind)) out += " \"" + text::ReplaceAll(shown, "\r\n", "$NEWLINE$") + "\"";
    std::vector<std::string> marks;
    if (!i.enabled) marks.push_back("disabled");
    if (i.readOnly) marks.push_back("read-only");
    if ((i.kind == ControlKind::CheckBox || i.kind == ControlKind::RadioButton) && i.checked) marks.push_back("checked");
    if (i.kind == ControlKind::Button && h == defaultLook) marks.push_back("default");
    if (i.kind == ControlKind::Button && (i.options & control_option::kFlat)) marks.push_back("flat");
    if (i.kind == ControlKind::Button && !i.picture.Empty()) marks.push_back("picture");
    if (i.kind == ControlKind::Animation && i.animationOpen) {
      marks.push_back(i.animation.common ? AnimationName(*i.animation.common) : i.animation.file);
      marks.push_back(i.animation.playing ? "playing" : "stopped");
    }
    if (i.kind == ControlKind::Bevel) {
      marks.push_back(BevelName(i.bevel.shape));
      marks.push_back(i.bevel.raised ? "raised" : "lowered");
    }
    if (i.kind == ControlKind::Shape) marks.push_back(ShapeName(i.shape.kind));
    if (i.kind == ControlKind::ProgressBar || i.kind == ControlKind::TrackBar || i.kind == ControlKind::UpDown)
      marks.push_back(i.marquee ? "marquee"
                                : std::to_string(i.position) + " of " + std::to_string(i.min) + ".." + std::to_string(i.max));
    if (h == st.focus) marks.push_back("focused");
    if (!marks.empty()) {
      out += " [";
      for (size_t k = 0; k < marks.size(); ++k) out += (k ? ", " : "") + marks[k];
      out += "]";
    }
  }
  out += "\n";
  if (IsList(i.kind) && !IsCombo(i.kind)) {
    for (size_t k = 0; k < i.items.size(); ++k) {
      out += std::string(size_t(depth + 1) * 2, ' ');
      if (i.kind == ControlKind::CheckListBox || (i.options & control_option::kCheckBoxes))
        out += i.checks[k] ? "[x] " : "[ ] ";
      out += "\"" + i.items[k] + "\"";
      for (const auto& cell : i.cells[k]) out += " | \"" + cell + "\"";
      if (std::find(i.selection.begin(), i.selection.end(), int(k)) != i.selection.end()) out += " (selected)";
      out += "\n";
    }
  }
  if (i.kind == ControlKind::TreeView) {
    std::vector<std::pair<TreeNode, int>> rows;
    VisibleNodes(i, 0, 0, rows);
    for (auto [n, d] : rows) {
      const SimNode& node = i.nodes.at(n);
      out += std::string(size_t(depth + 1 + d) * 2, ' ');
      if (i.options & control_option::kCheckBoxes) out += node.spec.checked ? "[x] " : "[ ] ";
      out += "\"" + node.spec.text + "\"";
      if (node.spec.stateImage >= 0) out += " state " + std::to_string(node.spec.stateImage);
      if (n == i.selected) out += " (selected)";
      out += "\n";
    }
  }
  for (WindowHandle c : i.children) DescribeItem(st, c, depth + 1, out);
}

}  // namespace

SimWindowHost::SimWindowHost(SimUserInterface& ui, OsInfo& os, Display& display, FileSystem& files)
    : ui_(ui), os_(os), display_(display), files_(files), state_(std::make_shared<State>()) {}

SimWindowHost::~SimWindowHost() = default;

void SimWindowHost::SetEventSink(WindowEventSink* sink) {
  std::lock_guard lock(state_->mutex);
  state_->sink = sink;
}

WindowHandle SimWindowHost::CreateTopWindow(const WindowSpec& spec) {
  std::lock_guard lock(state_->mutex);
  WindowHandle h = state_->next;
  state_->next += 4;
  Item& w = state_->items[h];
  w.top = true;
  w.spec = spec;
  w.text = spec.caption;
  w.name = spec.name;
  w.visible = false;
  w.font = spec.font;
  w.background = spec.background;
  Frame f = FrameOf(spec.border);
  w.bounds = {spec.left, spec.top, spec.clientWidth + 2 * f.side, spec.clientHeight + f.caption + 2 * f.side};
  state_->tops.push_back(h);
  return h;
}

WindowHandle SimWindowHost::CreateControl(WindowHandle parent, const ControlSpec& spec) {
  std::lock_guard lock(state_->mutex);
  Item* p = state_->Find(parent);
  if (!p) return 0;
  WindowHandle h = state_->next;
  state_->next += 4;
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
  if (spec.kind == ControlKind::RichText && IsRtf(spec.text)) c.rtf = spec.text;
  else c.text = spec.text;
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
  std::function<void(WindowHandle)> handler;
  {
    std::lock_guard lock(state_->mutex);
    State& st = *state_;
    Item* w = st.Top(window);
    if (!w) return;
    w->shown = w->visible = true;
    if (modal && !w->modal) {
      w->modal = true;
      for (WindowHandle other : st.tops) {
        Item* o = st.Top(other);
        if (other == window || !o->shown || o->blocked) continue;
        o->blocked = true;
        w->blocking.push_back(other);
      }
    }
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
    DescribeItem(st, window, 0, description);
    r.text = description;
    r.note = modal ? "modal" : "shown";
    ui_.Record(std::move(r));
    handler = st.showHandler;
  }
  if (handler) handler(window);
}

void SimWindowHost::EndModal(WindowHandle window) {
  std::lock_guard lock(state_->mutex);
  if (Item* w = state_->Top(window)) state_->Unblock(*w);
}

void SimWindowHost::Hide(WindowHandle window) {
  std::lock_guard lock(state_->mutex);
  State& st = *state_;
  Item* w = st.Top(window);
  if (!w) return;
  st.Unblock(*w);
  w->shown = w->visible = false;
  if (st.Contains(window, st.focus)) {
    w->lastFocus = st.focus;
    st.focus = 0;
  }
  if (st.foreground == window) st.foreground = 0;
}

void SimWindowHost::Minimize(WindowHandle window) {
  std::lock_guard lock(state_->mutex);
  if (Item* w = state_->Top(window)) w->minimized = true;
}

void SimWindowHost::Restore(WindowHandle window) {
  std::lock_guard lock(state_->mutex);
  Item* w = state_->Top(window);
  if (!w) return;
  w->minimized = false;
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
  int width = display_.SystemMetric(system_metric::kScreenWidth);
  int height = display_.SystemMetric(system_metric::kScreenHeight);
  std::lock_guard lock(state_->mutex);
  if (Item* w = state_->Top(window)) {
    w->bounds.left = (width - w->bounds.width) / 2;
    w->bounds.top = (height - w->bounds.height) / 2;
  }
}

void SimWindowHost::SetClientSize(WindowHandle window, int width, int height) {
  std::lock_guard lock(state_->mutex);
  if (Item* w = state_->Top(window)) {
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

void SimWindowHost::SetText(WindowHandle handle, const std::string& text) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Find(handle);
  if (!i) return;
  if (i->kind == ControlKind::DropDownList && !i->top) {
    // A drop-down list shows only its items: the text picks one.
    auto it = std::find_if(i->items.begin(), i->items.end(), [&](const auto& s) { return text::EqualsNoCase(s, text); });
    Select(*i, it == i->items.end() ? std::vector<int>{} : std::vector<int>{int(it - i->items.begin())});
    return;
  }
  i->rtf.clear();
  i->text = text;
}

std::string SimWindowHost::Text(WindowHandle handle) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(handle);
  if (!i) return {};
  if (i->top) return i->text;
  switch (i->kind) {
    case ControlKind::RichText: return PlainText(*i);
    case ControlKind::TreeView: return i->selected ? i->nodes.at(i->selected).spec.text : "";
    case ControlKind::ListBox:
    case ControlKind::CheckListBox:
    case ControlKind::ListView:
    case ControlKind::Tabs: return i->selection.empty() ? "" : i->items[size_t(i->selection[0])];
    default: return i->text;
  }
}

void SimWindowHost::SetBounds(WindowHandle handle, const Rect& bounds) {
  std::lock_guard lock(state_->mutex);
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
  return i && i->enabled && !i->blocked;
}

void SimWindowHost::SetVisible(WindowHandle handle, bool visible) {
  bool top;
  {
    std::lock_guard lock(state_->mutex);
    Item* i = state_->Find(handle);
    if (!i) return;
    top = i->top;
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

Size SimWindowHost::MeasureText(WindowHandle control, const std::string& text, int wrapWidth) {
  constexpr int kLabelCharWidth = 7;
  const int dpi = std::max(1, display_.ScreenDpi());
  std::lock_guard lock(state_->mutex);
  // The control's own font, else its window's, else the dialog font of 8 points.
  int points = 0;
  if (const Item* i = state_->Find(control)) points = i->font.points;
  if (points <= 0)
    if (const Item* w = state_->Find(state_->WindowOf(control))) points = w->font.points;
  if (points <= 0) points = 8;
  const int lineHeight = (points * dpi * 6 + 72 * 5 - 1) / (72 * 5);
  // What shows: a marked letter loses its "&".
  std::string shown;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '&' && k + 1 < text.size()) ++k;
    shown += text[k];
  }
  Size size;
  int lines = 0;
  for (const std::string& line : text::SplitLines(shown.empty() ? std::string(" ") : shown)) {
    if (wrapWidth <= 0) {
      size.width = std::max(size.width, int(line.size()) * kLabelCharWidth);
      ++lines;
      continue;
    }
    // Words go on while they fit; a word wider than the room stands alone.
    int used = 0;
    size_t start = 0;
    ++lines;
    while (start <= line.size()) {
      size_t end = line.find(' ', start);
      if (end == std::string::npos) end = line.size();
      const int word = int(end - start) * kLabelCharWidth;
      const int needed = used == 0 ? word : used + kLabelCharWidth + word;
      if (used > 0 && needed > wrapWidth) {
        ++lines;
        used = word;
      } else {
        used = needed;
      }
      size.width = std::max(size.width, used);
      start = end + 1;
    }
  }
  size.height = std::max(1, lines) * lineHeight;
  if (shown.empty()) size.width = 0;
  return size;
}

void SimWindowHost::SetBackground(WindowHandle handle, Colour colour) {
  std::lock_guard lock(state_->mutex);
  if (Item* i = state_->Find(handle)) i->background = colour;
}

void SimWindowHost::Focus(WindowHandle control) {
  std::lock_guard lock(state_->mutex);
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
  if (Item* i = state_->Control(control)) i->maxLength = std::max(0, length);
}

int SimWindowHost::MaxLength(WindowHandle control) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  return i ? i->maxLength : 0;
}

ScrollState SimWindowHost::VerticalScroll(WindowHandle control) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  if (!i || !Scrolls(i->kind)) return {};
  return ScrollOf(*i);
}

void SimWindowHost::SetRichText(WindowHandle control, const std::string& text) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (!i) return;
  if (IsRtf(text)) {
    i->rtf = text;
    i->text.clear();
  } else {
    i->rtf.clear();
    i->text = text;
  }
  i->scroll = 0;
}

void SimWindowHost::SetItems(WindowHandle control, const std::vector<std::string>& items) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (!i || !IsList(i->kind)) return;
  i->items = items;
  if (i->options & control_option::kSorted)
    std::stable_sort(i->items.begin(), i->items.end(),
                     [](const auto& a, const auto& b) { return text::UpperCase(a) < text::UpperCase(b); });
  i->checks.assign(i->items.size(), false);
  i->cells.assign(i->items.size(), {});
  i->selection.clear();
  if (i->kind == ControlKind::DropDownList) i->text.clear();
  // A tab strip always shows one of its tabs.
  if (i->kind == ControlKind::Tabs && !i->items.empty()) i->selection = {0};
}

std::vector<std::string> SimWindowHost::Items(WindowHandle control) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  return i ? i->items : std::vector<std::string>{};
}

void SimWindowHost::SetSelection(WindowHandle control, const std::vector<int>& indexes) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (!i || !IsList(i->kind)) return;
  // A tab strip keeps showing a tab when given none.
  if (i->kind == ControlKind::Tabs &&
      std::none_of(indexes.begin(), indexes.end(), [&](int x) { return x >= 0 && x < int(i->items.size()); }))
    return;
  Select(*i, indexes);
}

std::vector<int> SimWindowHost::Selection(WindowHandle control) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  return i ? i->selection : std::vector<int>{};
}

void SimWindowHost::SetItemChecked(WindowHandle control, int index, bool checked) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (i && index >= 0 && index < int(i->checks.size())) i->checks[size_t(index)] = checked;
}

bool SimWindowHost::IsItemChecked(WindowHandle control, int index) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  return i && index >= 0 && index < int(i->checks.size()) && i->checks[size_t(index)];
}

void SimWindowHost::SetColumns(WindowHandle control, const std::vector<ListColumn>& columns) {
  std::lock_guard lock(state_->mutex);
  if (Item* i = state_->Control(control)) i->columns = columns;
}

void SimWindowHost::SetSubItems(WindowHandle control, int index, const std::vector<std::string>& cells) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (i && index >= 0 && index < int(i->cells.size())) i->cells[size_t(index)] = cells;
}

std::vector<std::string> SimWindowHost::SubItems(WindowHandle control, int index) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  if (!i || index < 0 || index >= int(i->cells.size())) return {};
  return i->cells[size_t(index)];
}

void SimWindowHost::SetRange(WindowHandle control, int min, int max) {
  std::lock_guard lock(state_->mutex);
  if (Item* i = state_->Control(control)) {
    i->min = min;
    i->max = std::max(min, max);
    i->position = std::clamp(i->position, i->min, i->max);
  }
}

namespace {

// An up-down shows its position in its buddy, as the system writes a number.
void ShowInBuddy(State& st, const Item& upDown) {
  if (Item* b = st.Control(upDown.buddy)) {
    b->rtf.clear();
    b->text = std::to_string(upDown.position);
  }
}

}  // namespace

void SimWindowHost::SetPosition(WindowHandle control, int position) {
  std::lock_guard lock(state_->mutex);
  if (Item* i = state_->Control(control)) {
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

Rect SimWindowHost::TabPageArea(WindowHandle control) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  if (!i || i->kind != ControlKind::Tabs) return {};
  constexpr int kRow = 21, kFrame = 2;
  return {kFrame, kRow + kFrame, std::max(0, i->bounds.width - 2 * kFrame),
          std::max(0, i->bounds.height - kRow - 2 * kFrame)};
}

void SimWindowHost::SetBuddy(WindowHandle upDown, WindowHandle edit) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(upDown);
  Item* e = state_->Control(edit);
  if (!i || i->kind != ControlKind::UpDown) return;
  i->buddy = e ? edit : 0;
  if (!e) return;
  // The arrows stand at the right of the edit, which gives up their room.
  constexpr int kArrowsWidth = 17;
  e->bounds.width = std::max(0, e->bounds.width - kArrowsWidth);
  i->bounds = {e->bounds.left + e->bounds.width, e->bounds.top, kArrowsWidth, e->bounds.height};
  ShowInBuddy(*state_, *i);
}

bool SimWindowHost::OpenAnimation(WindowHandle control, CommonAnimation animation) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (!i || i->kind != ControlKind::Animation) return false;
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
  bool avi = reader && reader->Read(header, sizeof header, got) == 0 && got == sizeof header &&
             std::string_view(header, 4) == "RIFF" && std::string_view(header + 8, 4) == "AVI ";
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (!i || i->kind != ControlKind::Animation) return false;
  i->animation = {};
  i->animationOpen = avi;
  if (avi) i->animation.file = path;
  return avi;
}

bool SimWindowHost::PlayAnimation(WindowHandle control, bool playing) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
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
  w->glass.frame = glass;
  w->glass.shown = glass.enabled && composition;
  return w->glass.shown;
}

bool SimWindowHost::SetCaptionHidden(WindowHandle window, bool hidden) {
  // The visual styles of Vista and later draw the caption as the window asks.
  bool able = os_.Version().IsNtFamily() && os_.Version().major >= 6 && display_.VisualThemesActive();
  std::lock_guard lock(state_->mutex);
  Item* w = state_->Top(window);
  if (!w || !able) return false;
  w->glass.captionHidden = hidden;
  return true;
}

void SimWindowHost::SetClientFills(WindowHandle window, const std::vector<ClientFill>& fills) {
  std::lock_guard lock(state_->mutex);
  if (Item* w = state_->Top(window)) w->glass.fills = fills;
}

void SimWindowHost::SetTreeImages(WindowHandle control, const std::vector<Picture>& images,
                                  const std::vector<Picture>& stateImages) {
  std::lock_guard lock(state_->mutex);
  if (Item* i = state_->Control(control)) {
    i->images = images;
    i->stateImages = stateImages;
  }
}

TreeNode SimWindowHost::AddTreeNode(WindowHandle control, TreeNode parent, const TreeNodeSpec& spec) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (!i || i->kind != ControlKind::TreeView || (parent && !i->nodes.count(parent))) return 0;
  return state_->AddNode(*i, parent, spec);
}

void SimWindowHost::UpdateTreeNode(WindowHandle control, TreeNode node, const TreeNodeSpec& spec) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (i && i->nodes.count(node)) i->nodes[node].spec = spec;
}

TreeNodeSpec SimWindowHost::TreeNodeState(WindowHandle control, TreeNode node) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  if (!i || !i->nodes.count(node)) return {};
  return i->nodes.at(node).spec;
}

std::vector<TreeNode> SimWindowHost::TreeChildren(WindowHandle control, TreeNode parent) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  return i ? ChildrenOf(*i, parent) : std::vector<TreeNode>{};
}

void SimWindowHost::RemoveTreeNode(WindowHandle control, TreeNode node) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (i && (!node || i->nodes.count(node))) RemoveNodes(*i, node);
}

void SimWindowHost::SelectTreeNode(WindowHandle control, TreeNode node) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (i && (!node || i->nodes.count(node))) i->selected = node;
}

TreeNode SimWindowHost::SelectedTreeNode(WindowHandle control) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  return i ? i->selected : 0;
}

Rect SimWindowHost::TreeNodeBounds(WindowHandle control, TreeNode node) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  if (!i) return {};
  std::vector<std::pair<TreeNode, int>> rows;
  VisibleNodes(*i, 0, 0, rows);
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].first != node) continue;
    int left = (rows[r].second + 1) * kTreeIndent;
    if ((i->options & control_option::kCheckBoxes) || !i->stateImages.empty()) left += 16;
    if (!i->images.empty()) left += i->images[0].width + 3;
    const std::string& t = i->nodes.at(node).spec.text;
    return {left, int(r) * kTreeRow, int(t.size()) * kTreeCharWidth + 4, kTreeRow};
  }
  return {};
}

int SimWindowHost::ShowPopupMenu(WindowHandle control, int x, int y, const std::vector<MenuItem>& items) {
  UiRecord r;
  r.kind = UiKind::Menu;
  {
    std::lock_guard lock(state_->mutex);
    r.owner = state_->WindowOf(control);
  }
  for (const auto& item : items)
    if (!item.text.empty() && item.id) r.text += (r.text.empty() ? "" : "\n") + WithoutAccelerator(item.text);
  // Escape, unless the user's script names an item.
  if (auto answer = ui_.TakeAnswer(UiKind::Menu, r.text)) {
    auto it = std::find_if(items.begin(), items.end(), [&](const MenuItem& m) {
      if (!m.id || m.text.empty()) return false;
      return answer->value.empty() ? m.id == answer->code
                                   : text::EqualsNoCase(WithoutAccelerator(m.text), WithoutAccelerator(answer->value));
    });
    if (it == items.end()) {
      r.note = "the scripted answer names no item of the menu";
    } else if (!it->enabled) {
      r.note = "the scripted answer names a greyed item";
    } else {
      r.answer = it->id;
      r.source = UiRecord::Source::Scripted;
    }
  }
  ui_.Record(r);
  return r.answer;
}

uint32_t SimWindowHost::ModifierKeys() {
  std::lock_guard lock(state_->mutex);
  return state_->modifiers;
}

namespace {

bool HasTaskbarList(OsInfo& os) {
  OsVersion v = os.Version();
  return v.IsNtFamily() && (v.major > 6 || (v.major == 6 && v.minor >= 1));
}

}  // namespace

bool SimWindowHost::SetTaskbarProgress(WindowHandle window, TaskbarProgress state) {
  if (!HasTaskbarList(os_)) return false;
  std::lock_guard lock(state_->mutex);
  Item* w = state_->Top(window);
  if (!w) return false;
  w->taskbar.progress = state;
  return true;
}

bool SimWindowHost::SetTaskbarProgressValue(WindowHandle window, uint64_t done, uint64_t total) {
  if (!HasTaskbarList(os_)) return false;
  std::lock_guard lock(state_->mutex);
  Item* w = state_->Top(window);
  if (!w) return false;
  w->taskbar.done = std::min(done, total);
  w->taskbar.total = total;
  // Like the taskbar: a value shows the normal state unless a state was chosen.
  if (w->taskbar.progress == TaskbarProgress::None || w->taskbar.progress == TaskbarProgress::Indeterminate)
    w->taskbar.progress = TaskbarProgress::Normal;
  return true;
}

bool SimWindowHost::SetTaskbarOverlay(WindowHandle window, const Picture& icon, const std::string& description) {
  if (!HasTaskbarList(os_)) return false;
  std::lock_guard lock(state_->mutex);
  Item* w = state_->Top(window);
  if (!w) return false;
  w->taskbar.overlay = !icon.Empty();
  w->taskbar.overlayDescription = icon.Empty() ? "" : description;
  return true;
}

bool SimWindowHost::AddThumbnailButton(WindowHandle window, int id, const Picture& image, const std::string& tooltip) {
  if (!HasTaskbarList(os_)) return false;
  std::lock_guard lock(state_->mutex);
  Item* w = state_->Top(window);
  // The taskbar has a button for a window once it was shown, and takes the thumbnail
  // buttons of a window only once.
  if (!w || !w->shown || w->taskbar.thumbnailButton >= 0) return false;
  w->taskbar.thumbnailButton = id;
  w->taskbar.thumbnailTooltip = tooltip;
  return true;
}

void SimWindowHost::ShowTrayIcon(const Picture& icon, const std::string& tip) {
  std::lock_guard lock(state_->mutex);
  state_->tray.visible = true;
  state_->tray.tip = tip;
}

void SimWindowHost::RemoveTrayIcon() {
  std::lock_guard lock(state_->mutex);
  state_->tray = {};
}

bool SimWindowHost::TrayIconVisible() {
  std::lock_guard lock(state_->mutex);
  return state_->tray.visible;
}

bool SimWindowHost::ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon,
                                uint32_t timeoutMs) {
  OsVersion v = os_.Version();
  // Balloons came with Windows 2000 and ME.
  bool balloons = v.IsNtFamily() ? v.major >= 5 : (v.major > 4 || (v.major == 4 && v.minor >= 90));
  if (!balloons) return false;
  {
    std::lock_guard lock(state_->mutex);
    state_->tray.visible = true;
  }
  UiRecord r;
  r.kind = UiKind::Balloon;
  r.caption = title;
  r.text = text;
  r.style = uint32_t(icon);
  r.note = "shown for " + std::to_string(timeoutMs) + " ms";
  ui_.Record(std::move(r));
  return true;
}

std::vector<WindowHandle> SimWindowHost::TopWindows() const {
  std::lock_guard lock(state_->mutex);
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
  for (const Item* i = state_->Find(handle); i; i = state_->Find(i->parent)) {
    if (i->top) return i->shown && !i->minimized;
    if (!i->visible) return false;
  }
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

SimTaskbarButton SimWindowHost::TaskbarButton(WindowHandle window) const {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(window);
  return i ? i->taskbar : SimTaskbarButton{};
}

SimTray SimWindowHost::Tray() const {
  std::lock_guard lock(state_->mutex);
  return state_->tray;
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
                       const std::function<bool(const Item&)>& fits);

}  // namespace

WindowHandle SimWindowHost::FindControl(WindowHandle window, const std::string& text) const {
  std::lock_guard lock(state_->mutex);
  return FindBelow(*state_, window, [&](const Item& c) {
    return text::EqualsNoCase(WithoutAccelerator(c.text), WithoutAccelerator(text));
  });
}

WindowHandle SimWindowHost::FindNamed(WindowHandle window, const std::string& name) const {
  std::lock_guard lock(state_->mutex);
  return FindBelow(*state_, window, [&](const Item& c) { return text::EqualsNoCase(c.name, name); });
}

std::string SimWindowHost::NameOf(WindowHandle handle) const {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(handle);
  return i ? i->name : std::string();
}

namespace {

WindowHandle FindBelow(const SimWindowHost::State& st, WindowHandle window,
                       const std::function<bool(const Item&)>& fits) {
  const Item* i = st.Find(window);
  if (!i) return 0;
  for (WindowHandle c : i->children) {
    if (fits(*st.Find(c))) return c;
    if (WindowHandle inner = FindBelow(st, c, fits)) return inner;
  }
  return 0;
}

}  // namespace

std::string SimWindowHost::Describe(WindowHandle window) const {
  std::lock_guard lock(state_->mutex);
  std::string out;
  if (state_->Find(window)) DescribeItem(*state_, window, 0, out);
  return out;
}

void SimWindowHost::SetShowHandler(std::function<void(WindowHandle)> handler) {
  std::lock_guard lock(state_->mutex);
  state_->showHandler = std::move(handler);
}

void SimWindowHost::SetModifierKeys(uint32_t keys) {
  std::lock_guard lock(state_->mutex);
  state_->modifiers = keys;
}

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
    if (event) Deliver(*event);
  });
}

namespace {

WindowEvent EventOf(State& st, WindowEventKind kind, WindowHandle control) {
  WindowEvent e;
  e.kind = kind;
  e.window = st.WindowOf(control);
  e.control = control == e.window ? 0 : control;
  return e;
}

void FocusOnUse(State& st, WindowHandle control) {
  const Item* c = st.Find(control);
  if (TakesFocus(c->kind, c->options)) st.focus = control;
}

// Clicks a control the user can reach: the events a click raises.
std::optional<WindowEvent> ClickOf(State& st, WindowHandle control, std::string& refusal) {
  Item& c = *st.Control(control);
  if (!IsClickable(c.kind)) {
    refusal = std::string("a ") + KindName(c.kind) + " does not take clicks";
    return std::nullopt;
  }
  FocusOnUse(st, control);
  if (c.kind == ControlKind::CheckBox) c.checked = !c.checked;
  if (c.kind == ControlKind::RadioButton) {
    for (WindowHandle s : st.Find(c.parent)->children)
      if (Item* si = st.Control(s); si->kind == ControlKind::RadioButton) si->checked = s == control;
  }
  return EventOf(st, WindowEventKind::Click, control);
}

}  // namespace

void SimWindowHost::Click(WindowHandle control) {
  Act("click", control, [control](State& st, std::string& refusal) -> std::optional<WindowEvent> {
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
    c->text = c->maxLength > 0 && int(typed.size()) > c->maxLength ? typed.substr(0, size_t(c->maxLength)) : typed;
    if (c->kind == ControlKind::ComboBox) c->selection.clear();
    return EventOf(st, WindowEventKind::Change, control);
  });
}

void SimWindowHost::Choose(WindowHandle control, int index) { ChooseItems(control, {index}); }

void SimWindowHost::ChooseItems(WindowHandle control, const std::vector<int>& indexes) {
  std::string what = "choose";
  for (int i : indexes) what += " " + std::to_string(i);
  Act(what, control, [control, indexes](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    Item* c = st.Control(control);
    if (!c || !IsList(c->kind)) {
      refusal = "not a list";
      return std::nullopt;
    }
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
    WindowEvent e = EventOf(st, WindowEventKind::Select, control);
    e.item = indexes.empty() ? -1 : indexes[0];
    return e;
  });
}

void SimWindowHost::ChooseText(WindowHandle control, const std::string& item) {
  Act("choose \"" + item + "\"", control, [control, item](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    Item* c = st.Control(control);
    if (!c || !IsList(c->kind)) {
      refusal = "not a list";
      return std::nullopt;
    }
    auto it = std::find_if(c->items.begin(), c->items.end(), [&](const auto& s) { return text::EqualsNoCase(s, item); });
    if (it == c->items.end()) {
      refusal = "no such item";
      return std::nullopt;
    }
    FocusOnUse(st, control);
    int index = int(it - c->items.begin());
    Select(*c, {index});
    WindowEvent e = EventOf(st, WindowEventKind::Select, control);
    e.item = index;
    return e;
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
        c->checks[size_t(index)] = !c->checks[size_t(index)];
        WindowEvent e = EventOf(st, WindowEventKind::ItemCheck, control);
        e.item = index;
        return e;
      });
}

namespace {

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

void SimWindowHost::ChooseNode(WindowHandle control, TreeNode node) {
  Act("choose a node", control, [control, node](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    Item* c = ReachableTree(st, control, node, refusal);
    if (!c) return std::nullopt;
    FocusOnUse(st, control);
    if (c->selected == node) return std::nullopt;
    c->selected = node;
    WindowEvent e = EventOf(st, WindowEventKind::Select, control);
    e.node = node;
    return e;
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
    WindowEvent e = EventOf(st, WindowEventKind::ItemCheck, control);
    e.node = node;
    return e;
  });
}

void SimWindowHost::ClickNode(WindowHandle control, TreeNode node, TreeHit part, int button) {
  // A click on a node's icon or text selects it on the press.
  if (part == TreeHit::Icon || part == TreeHit::Label) ChooseNode(control, node);
  Act("click a node", control, [control, node, part, button](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    Item* c = ReachableTree(st, control, node, refusal);
    if (!c) return std::nullopt;
    // The point of the click: the middle of the part, from the text's rectangle.
    std::vector<std::pair<TreeNode, int>> rows;
    VisibleNodes(*c, 0, 0, rows);
    int row = 0;
    while (rows[size_t(row)].first != node) ++row;
    int textLeft = (rows[size_t(row)].second + 1) * kTreeIndent;
    bool states = (c->options & control_option::kCheckBoxes) || !c->stateImages.empty();
    int stateLeft = textLeft;
    if (states) textLeft += 16;
    int iconLeft = textLeft;
    if (!c->images.empty()) textLeft += c->images[0].width + 3;
    WindowEvent e = EventOf(st, WindowEventKind::MouseUp, control);
    e.node = node;
    e.hit = part;
    e.button = button;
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
    for (int k = 0; k < std::abs(steps); ++k) {
      int next = c->position + (steps > 0 ? 1 : -1);
      if (next > c->max) next = (c->options & control_option::kWrap) ? c->min : c->max;
      if (next < c->min) next = (c->options & control_option::kWrap) ? c->max : c->min;
      c->position = next;
    }
    ShowInBuddy(st, *c);
    if (c->position == before) return std::nullopt;  // at its end: the arrow does nothing
    WindowEvent e = EventOf(st, WindowEventKind::Change, control);
    e.item = c->position;
    return e;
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
        c->scroll = position;
        c->scroll = ScrollOf(*c).position;
        return EventOf(st, WindowEventKind::Scroll, control);
      });
}

void SimWindowHost::ScrollToEnd(WindowHandle control) { ScrollTo(control, 1 << 30); }

void SimWindowHost::ClickLink(WindowHandle control, const std::string& link) {
  Act("click the link " + link, control, [control, link](State& st, std::string& refusal) -> std::optional<WindowEvent> {
    Item* c = st.Control(control);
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
    FocusOnUse(st, control);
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
    const char wanted = char(std::toupper(static_cast<unsigned char>(letter)));
    std::vector<WindowHandle> order;
    st.TabOrder(window, order);
    // The search starts at the focused control, as the dialog manager's does.
    if (auto at = std::find(order.begin(), order.end(), st.focus); at != order.end())
      std::rotate(order.begin(), at, order.end());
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
        const int width = w->bounds.width - 2 * f.side, height = w->bounds.height - f.caption - 2 * f.side;
        const GlassFrame& g = w->glass.frame;
        bool inside = x >= 0 && y >= 0 && x < width && y < height;
        bool glass = g.enabled && (g.sheet || x < g.left || y < g.top || x >= width - g.right || y >= height - g.bottom);
        if (!inside || !glass) {
          refusal = "the point is not on glass";
          return std::nullopt;
        }
        for (WindowHandle c : w->children) {
          const Item& ci = *st.Find(c);
          const Rect& b = ci.bounds;
          if (ci.visible && x >= b.left && y >= b.top && x < b.left + b.width && y < b.top + b.height &&
              ci.kind != ControlKind::Bevel && ci.kind != ControlKind::Shape) {
            refusal = "a control is at the point";
            return std::nullopt;
          }
        }
        w->bounds.left += dx;
        w->bounds.top += dy;
        return std::nullopt;
      });
}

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
        if (st->Top(st->foreground)) {
          WindowEvent off = EventOf(*st, WindowEventKind::Activated, st->foreground);
          off.item = 0;
          events.push_back(off);
        }
        if (window) {
          WindowEvent on = EventOf(*st, WindowEventKind::Activated, window);
          on.item = 1;
          events.push_back(on);
        }
        st->foreground = window;
      }
    }
    if (!refusal.empty()) {
      ui_.Record({UiKind::Dialog, window, "activate", "", 0, 0, "", UiRecord::Source::Failed, refusal});
      return;
    }
    for (const auto& e : events) Deliver(e);
  });
}

void SimWindowHost::Close(WindowHandle window) {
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
    if (id == kSystemClose) {
      if (!w->closeEnabled) {
        refusal = "Close is greyed";
        return std::nullopt;
      }
      return EventOf(st, WindowEventKind::CloseRequest, window);
    }
    auto it = std::find_if(w->systemMenu.begin(), w->systemMenu.end(), [&](const MenuItem& m) { return m.id == id; });
    if (it == w->systemMenu.end() || !it->enabled) {
      refusal = "no such item in the system menu";
      return std::nullopt;
    }
    WindowEvent e = EventOf(st, WindowEventKind::MenuCommand, window);
    e.item = id;
    return e;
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
      Item* w = st->Top(window);
      if (w && w->shown && w->taskbar.thumbnailButton == id) {
        event = EventOf(*st, WindowEventKind::ThumbnailButton, window);
        event->item = id;
      }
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
    WindowEvent e;
    e.kind = twice ? WindowEventKind::TrayDoubleClick : WindowEventKind::TrayClick;
    Deliver(e);
  });
}

}  // namespace qv::platform::sim
