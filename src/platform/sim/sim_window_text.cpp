// Texts and descriptions of the simulated window host: what a control shows as its text
// (rich text without its control words, a caption without its accelerator marks), how a
// text measures and scrolls, and a window described as the user sees it.
#include "platform/sim/sim_window_records.h"

#include <algorithm>
#include <cctype>

#include "common/text.h"

namespace qv::platform::sim {
namespace {

// A value outside the listed enumerators falls through to the generic name after the switch.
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

// The text of RTF without its control words and hidden groups: what a rich edit shows.
std::string RtfPlainText(std::string_view rtf) {
  std::string out;
  // Holds one flag per open group, true when the group shows no text. The first entry stands for
  // the text outside any group.
  std::vector<bool> hidden{false};
  for (size_t i = 0; i < rtf.size();) {
    char c = rtf[i];
    if (c == '{') {
      // A new group inherits its parent's flag, and becomes hidden when it opens one of the
      // destinations below.
      bool h = hidden.back();
      // Destinations that hold no text: "{\*...}" and the tables before the text.
      for (std::string_view d : {"{\\*", "{\\fonttbl", "{\\colortbl", "{\\stylesheet", "{\\info", "{\\pict"})
        if (rtf.substr(i, d.size()) == d) h = true;
      hidden.push_back(h);
      ++i;
    } else if (c == '}') {
      // An unmatched "}" never pops the first entry, so back() always has a flag to read.
      if (hidden.size() > 1) hidden.pop_back();
      ++i;
    } else if (c == '\\' && i + 1 < rtf.size()) {
      char n = rtf[i + 1];
      // A backslash, "{" or "}" after a backslash stands for the character itself.
      if (n == '\\' || n == '{' || n == '}') {
        if (!hidden.back()) out += n;
        i += 2;
      } else if (n == '\'' && i + 3 < rtf.size()) {
        // A character by its code: two hexadecimal digits.
        unsigned value = 0;
        // Example: the digits "e9" give 14 * 16 + 9 = 233. The mask keeps a character that is not
        // a hexadecimal digit within 0 to 15.
        for (char h : rtf.substr(i + 2, 2))
          value = value * 16 + unsigned(std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10) & 15);
        if (!hidden.back()) out += char(value);
        i += 4;
      } else if (std::isalpha(static_cast<unsigned char>(n))) {
        // A control word is a run of letters, then an optional number that may start with "-",
        // then one space that belongs to the word. Example: "\fs24 Hi" reads the word "fs", skips
        // "24 " and leaves "Hi" as text.
        size_t j = i + 1;
        while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
        std::string word(rtf.substr(i + 1, j - i - 1));
        if (j < rtf.size() && (rtf[j] == '-' || std::isdigit(static_cast<unsigned char>(rtf[j])))) {
          ++j;
          while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j]))) ++j;
        }
        if (j < rtf.size() && rtf[j] == ' ') ++j;
        if (!hidden.back()) {
          // Only these words give text; all other control words and their numbers are dropped.
          if (word == "par" || word == "line") out += "\r\n";
          else if (word == "tab") out += '\t';
          else if (word == "bullet") out += '\x95';
        }
        i = j;
      } else {
        // Other control symbols, such as "\-", give no text.
        if (n == '~' && !hidden.back()) out += '\xA0';  // a blank that does not break
        i += 2;
      }
    } else {
      // Line breaks in RTF source give no text; breaks come only from \par and \line.
      if (!hidden.back() && c != '\r' && c != '\n') out += c;
      ++i;
    }
  }
  // A rich edit shows no break after the last paragraph.
  if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
  return out;
}

// Counts the lines a memo or rich edit shows, counting wrapped rows when kWordWrap is set.
int LinesOf(const Item& i) {
  std::string shown = PlainText(i);
  std::vector<std::string> lines = text::SplitLines(shown);
  // A break at the end starts one more, empty, line.
  if (shown.empty() || shown.back() == '\n' || shown.back() == '\r') lines.emplace_back();
  if (!(i.options & control_option::kWordWrap)) return int(lines.size());
  // The room for text is the width less 8 pixels and any scroll bar. Each line then takes its
  // length divided by the characters per row, rounded up, and at least one row. Example: width 200
  // with a scroll bar leaves 175 pixels, or 29 characters a row, so a 60-character line takes 3
  // rows and an empty line takes 1.
  int room = i.bounds.width - 8 - ((i.options & control_option::kVerticalScroll) ? kScrollBarWidth : 0);
  int perLine = std::max(1, room / kCharWidth);
  int count = 0;
  for (const auto& l : lines) count += std::max(1, int((l.size() + perLine - 1) / perLine));
  return count;
}

}  // namespace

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

// Returns the letter after the first "&" that is not part of "&&". Example: "Save && &Quit" gives
// 'Q'. A "&" at the very end marks nothing.
char MnemonicOf(std::string_view s) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '&') continue;
    if (s[i + 1] != '&') return char(std::toupper(static_cast<unsigned char>(s[i + 1])));
    ++i;
  }
  return 0;
}

// A lone "&" is dropped, "&&" gives one "&", and a "&" at the end is dropped. Example: "&Save &&
// Quit" gives "Save & Quit".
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

// Only the first five characters are tested, and the test is case-sensitive; text with leading
// blanks counts as plain.
bool IsRtf(std::string_view text) { return text.substr(0, 5) == "{\\rtf"; }

// A non-empty rtf means the control holds RTF. SetText and SetRichText never leave both rtf and
// text set.
std::string PlainText(const Item& i) { return i.rtf.empty() ? i.text : RtfPlainText(i.rtf); }

// page is the number of whole lines that fit in the height less 4 pixels, max is the index of the
// last line, and position is clamped so the last page stays full. Example: height 56 gives a page
// of 4; with 10 lines, max is 9 and position stays within 0 to 6.
ScrollState ScrollOf(const Item& i) {
  ScrollState s;
  s.bar = (i.options & control_option::kVerticalScroll) != 0;
  s.page = std::max(1, (i.bounds.height - 4) / kLineHeight);
  s.max = std::max(0, LinesOf(i) - 1);
  s.position = std::clamp(i.scroll, 0, std::max(0, s.max - s.page + 1));
  return s;
}

// The handle must exist, because Find's result is dereferenced. Each item adds one line, indented
// two spaces per level of depth, then its list rows or visible tree nodes, then its children.
void DescribeItem(const State& st, WindowHandle h, int depth, std::string& out) {
  const Item& i = *st.Find(h);
  const WindowHandle defaultLook = st.DefaultLook(st.WindowOf(h));
  // A hidden control and everything inside it are left out; a top-level window is described even
  // when it is not shown.
  if (!i.top && !i.visible) return;
  out += std::string(size_t(depth) * 2, ' ');
  if (i.top) {
    out += "Window \"" + i.text + "\" " + std::to_string(i.bounds.width) + "x" + std::to_string(i.bounds.height);
    if (i.modal) out += " (modal)";
  } else {
    out += KindName(i.kind);
    std::string shown = i.kind == ControlKind::RichText ? PlainText(i) : i.text;
    // A password edit shows one asterisk per byte of its text.
    if ((i.options & control_option::kPassword) && i.kind == ControlKind::Edit) shown = std::string(shown.size(), '*');
    // Text entries show their quotes even when empty, and each CRLF becomes a token so each
    // control stays on one line.
    if (!shown.empty() || IsTextEntry(i.kind)) out += " \"" + text::ReplaceAll(shown, "\r\n", "$NEWLINE$") + "\"";
    std::vector<std::string> marks;
    if (!i.enabled) marks.push_back("disabled");
    if (i.readOnly) marks.push_back("read-only");
    if ((i.kind == ControlKind::CheckBox || i.kind == ControlKind::RadioButton) && i.checked) marks.push_back("checked");
    // DefaultLook gives the window's focused button, else its default button, so at most one
    // button of the window gets this mark.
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
  // List boxes, list views and tab strips get one row per item, while combo boxes show only their
  // text. checks and cells are indexed by item, which relies on SetItems sizing them.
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
    // Only visible nodes are listed, each indented by its depth in the tree below the control's
    // own line.
    for (auto [n, d] : rows) {
      const SimNode& node = i.nodes.at(n);
      out += std::string(size_t(depth + 1 + d) * 2, ' ');
      if (i.options & control_option::kCheckBoxes) out += node.spec.checked ? "[x] " : "[ ] ";
      out += "\"" + node.spec.text + "\"";
      // A negative state image means the node shows none.
      if (node.spec.stateImage >= 0) out += " state " + std::to_string(node.spec.stateImage);
      if (n == i.selected) out += " (selected)";
      out += "\n";
    }
  }
  // Children follow one level deeper, in the order of the children vector.
  for (WindowHandle c : i.children) DescribeItem(st, c, depth + 1, out);
}

// Works on windows and controls. For a drop-down list, the text selects the first item equal to
// it, ignoring case. A text that names no item clears the selection, and with it the shown text.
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
  // Clearing rtf makes PlainText return the new text, for a rich edit too.
  i->rtf.clear();
  i->text = text;
}

// Returns a window's caption, a rich edit's plain text, the selected tree node's text, or a list's
// first selected item. A combo box returns its text, which Select keeps in step with the
// selection. An unknown handle gives an empty string.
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

Size SimWindowHost::MeasureText(WindowHandle control, const std::string& text, int wrapWidth) {
  constexpr int kLabelCharWidth = 7;
  // The screen DPI is read before the lock is taken; a value below 1 counts as 1.
  const int dpi = std::max(1, display_.ScreenDpi());
  std::lock_guard lock(state_->mutex);
  // The control's own font, else its window's, else the dialog font of 8 points.
  int points = 0;
  if (const Item* i = state_->Find(control)) points = i->font.points;
  if (points <= 0)
    if (const Item* w = state_->Find(state_->WindowOf(control))) points = w->font.points;
  if (points <= 0) points = 8;
  // A line is 1.2 times the font's pixel height, rounded up. Example: 8 points at 96 dpi give 4608
  // / 360 = 12.8, so a line is 13 pixels.
  const int lineHeight = (points * dpi * 6 + 72 * 5 - 1) / (72 * 5);
  // What shows: a marked letter loses its "&".
  std::string shown;
  // An "&" with a character after it is dropped and that character is kept, so "&&" shows as one
  // "&"; a final "&" stays.
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '&' && k + 1 < text.size()) ++k;
    shown += text[k];
  }
  Size size;
  int lines = 0;
  // Empty text is measured as one blank, so it still takes one line of height; its width is set
  // back to 0 at the end.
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
    // The test is "<=" so the word after the last blank is measured too. Each blank ends a word,
    // so two blanks in a row make an empty word.
    while (start <= line.size()) {
      size_t end = line.find(' ', start);
      if (end == std::string::npos) end = line.size();
      const int word = int(end - start) * kLabelCharWidth;
      const int needed = used == 0 ? word : used + kLabelCharWidth + word;
      // A word that starts a line never wraps, so a word wider than wrapWidth makes the width
      // exceed it. Example: wrapWidth 50 and "ab cdef gh" give 14, then 14 + 7 + 28 = 49, then 70
      // > 50, so "gh" starts a second line: width 49, two lines.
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

// Only memos and rich edits scroll; other controls and unknown handles give a default ScrollState.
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
  // The text goes into rtf or into text, never both, so PlainText knows which one to read. The
  // view goes back to the top.
  if (IsRtf(text)) {
    i->rtf = text;
    i->text.clear();
  } else {
    i->rtf.clear();
    i->text = text;
  }
  i->scroll = 0;
}

std::string SimWindowHost::Describe(WindowHandle window) const {
  std::lock_guard lock(state_->mutex);
  std::string out;
  // An unknown handle gives an empty string. A control handle describes that control and what is
  // inside it.
  if (state_->Find(window)) DescribeItem(*state_, window, 0, out);
  return out;
}

}  // namespace qv::platform::sim
