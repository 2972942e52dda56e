#pragma once
// Windows and their controls, as the wizard's dialogs need them. The engine keeps each
// dialog as a model (components with properties, read from its form file); the host
// mirrors that model into windows on the screen and reports what the user does back to
// the engine. It knows nothing of form files, variables or field rules.
//
// Windows and controls are named by WindowHandle (the real window handle on Windows, so
// that a script can be given it). Coordinates are pixels: the bounds of a top-level
// window are its outer rectangle on the screen, those of a control are relative to the
// client area of its parent.
//
// Events report only what the user does: a change the engine makes through this
// interface raises none. They reach the sink on the main thread, from its message
// handling (UserInterface::WaitMessage and ProcessMessages), so a dialog the engine
// waits for answers while the engine waits. Everything here is called on the main
// thread.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/user_interface.h"

namespace qv::platform {

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  bool operator==(const Rect&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;

  bool operator==(const Size&) const = default;
};

// A colour as the system writes it (0x00BBGGRR); with the high bit set, a system colour
// by its index (0x8000000F, the button face), as form files write them.
using Colour = uint32_t;
inline constexpr Colour kDefaultColour = 0xFFFFFFFF;  // what the control has by itself
inline constexpr Colour kSystemColourBit = 0x80000000;

// A decoded picture: 0xAARRGGBB pixels, straight alpha, the top row first. Decoding the
// files (bitmaps, icons, PNG, JPEG) is the engine's work.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  bool Empty() const { return width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height); }
  bool operator==(const Picture&) const = default;
};

// Font basics. An empty name and 0 points give the system's dialog font.
struct FontSpec {
  std::string name;
  int points = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  Colour colour = kDefaultColour;

  bool operator==(const FontSpec&) const = default;
};

enum class BorderStyle {
  None,        // no frame and no caption (a splash)
  Single,      // a fixed frame with a caption
  Dialog,      // a fixed dialog frame with a caption
  Sizeable,    // a frame the user can drag
  ToolWindow,  // a small caption, no taskbar button
};

// A top-level window; it is created hidden.
struct WindowSpec {
  std::string caption;
  // The name the setup knows the window by (its dialog's), which the system does not
  // show; tools that look at windows find it by this.
  std::string name{};
  int left = 0;
  int top = 0;
  int clientWidth = 0;
  int clientHeight = 0;
  BorderStyle border = BorderStyle::Single;
  bool systemMenu = true;
  bool minimizeBox = true;
  bool maximizeBox = false;
  bool taskbarButton = true;  // a button of its own on the taskbar; none for a splash
  bool topmost = false;
  WindowHandle owner = 0;
  Colour background = kDefaultColour;  // the button face by default
  Picture icon;   // empty: the program's own icon
  FontSpec font;  // what its controls use unless given their own
};

enum class ControlKind {
  Label,         // static text
  Edit,          // one line
  Memo,          // several lines
  RichText,      // formatted text (RTF) with clickable links
  Button,
  CheckBox,
  RadioButton,   // the radio buttons of one parent form one group
  GroupBox,      // a framed caption; may hold controls
  Panel,         // a plain area with an optional caption; may hold controls
  ListBox,
  CheckListBox,  // a list whose items have check boxes
  ComboBox,      // an edit with a drop-down list
  DropDownList,  // a choice from a drop-down list, not editable
  ProgressBar,
  TrackBar,
  Image,
  TreeView,
  ListView,      // rows in columns
  Tabs,          // a strip of tabs (the items); the pages are controls inside it, which the engine shows and hides
  UpDown,        // two arrows that step a position, shown in an edit beside them (the buddy)
  Animation,     // a silent video: one of the system's common animations or an AVI file
  Bevel,         // a 3D frame or line, drawn beneath the other controls
  Shape,         // a rectangle, rounded rectangle or ellipse in a pen and a brush, beneath the other controls
};

namespace control_option {
inline constexpr uint32_t kPassword = 1u << 0;        // edit: shows bullets
inline constexpr uint32_t kReadOnly = 1u << 1;        // edit, memo, rich text
inline constexpr uint32_t kWordWrap = 1u << 2;        // label, memo, rich text
inline constexpr uint32_t kHorizontalScroll = 1u << 3;  // memo, rich text, list box
inline constexpr uint32_t kVerticalScroll = 1u << 4;  // memo, rich text
inline constexpr uint32_t kDefaultButton = 1u << 5;   // Enter presses it
inline constexpr uint32_t kCancelButton = 1u << 6;    // Escape presses it
inline constexpr uint32_t kCheckBoxes = 1u << 7;      // tree view, list view
inline constexpr uint32_t kMultiSelect = 1u << 8;     // list box, list view
inline constexpr uint32_t kSorted = 1u << 9;          // list box, combo boxes
inline constexpr uint32_t kAlignCenter = 1u << 10;    // label, panel, edit
inline constexpr uint32_t kAlignRight = 1u << 11;
inline constexpr uint32_t kBorder = 1u << 12;         // label, panel, image: a sunken frame
inline constexpr uint32_t kStretch = 1u << 13;        // image: scaled to the control
inline constexpr uint32_t kCenterImage = 1u << 14;    // image: centred when not stretched
inline constexpr uint32_t kVertical = 1u << 15;       // progress bar, track bar
inline constexpr uint32_t kHidden = 1u << 16;         // created invisible
inline constexpr uint32_t kDisabled = 1u << 17;       // created disabled
inline constexpr uint32_t kFlat = 1u << 18;           // button: no frame until the mouse is over it (a speed button)
inline constexpr uint32_t kGlyphRight = 1u << 19;     // button: its picture right of the caption (left by default)
inline constexpr uint32_t kGlyphTop = 1u << 20;       // button: above the caption
inline constexpr uint32_t kGlyphBottom = 1u << 21;    // button: below the caption
inline constexpr uint32_t kWrap = 1u << 22;           // up-down: past one end of the range to the other
}  // namespace control_option

struct ControlSpec {
  ControlKind kind = ControlKind::Label;
  Rect bounds;
  std::string text;  // caption, or the text of an edit
  uint32_t options = 0;
  std::string name{};  // the control's name in its dialog, as for WindowSpec
};

// The vertical scroll state of a memo or rich text, as the system keeps it.
struct ScrollState {
  bool bar = false;  // the control has a vertical scroll bar
  int min = 0;
  int max = 0;
  int page = 0;
  int position = 0;
};

using TreeNode = uintptr_t;  // 0: none, or the root when a parent is asked for

struct TreeNodeSpec {
  std::string text;
  int image = -1;          // in the tree's images; -1 none
  int selectedImage = -1;  // -1: the image
  int stateImage = -1;     // in the tree's state images; -1 none (check box trees: unchecked/checked)
  bool checked = false;    // check box trees
  bool expanded = false;

  bool operator==(const TreeNodeSpec&) const = default;
};

// Where a mouse event on a tree view hit.
enum class TreeHit { Nowhere, Button, Icon, StateIcon, Label, Indent, Right };

struct ListColumn {
  std::string title;
  int width = 100;
};

struct MenuItem {
  int id = 0;  // not 0
  std::string text;
  bool enabled = true;
  bool separator = false;  // a line between items; id and text unused
  Picture image;
};

// The system's common animations (the shell's own AVI resources).
enum class CommonAnimation { FindFolder, FindFile, FindComputer, CopyFiles, CopyOneFile, RecycleFile, EmptyRecycle, DeleteOneFile };

enum class BevelShape { Box, Frame, TopLine, BottomLine, LeftLine, RightLine, Spacer };

struct BevelSpec {
  BevelShape shape = BevelShape::Box;
  bool raised = false;  // lowered by default

  bool operator==(const BevelSpec&) const = default;
};

enum class ShapeKind { Rectangle, Square, RoundRect, RoundSquare, Ellipse, Circle };

// A square, rounded square or circle sits in the middle of the control, as large as its
// shorter side; rounded corners have a quarter of that as their radius.
struct ShapeSpec {
  ShapeKind kind = ShapeKind::Rectangle;
  Colour brush = 0xFFFFFF;
  bool filled = true;   // false: the inside shows what is behind
  Colour pen = 0x000000;
  int penWidth = 1;     // 0: no outline

  bool operator==(const ShapeSpec&) const = default;
};

// Glass (desktop composition, Vista and later): the window frame reaches into the client
// area by the four margins, or over all of it as a sheet of glass.
struct GlassFrame {
  bool enabled = false;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool sheet = false;

  bool operator==(const GlassFrame&) const = default;
};

// A part of a window's client area the host paints beneath the controls: one colour, or
// a gradient from `colour` at the top to `gradientTo` at the bottom.
struct ClientFill {
  Rect area;
  Colour colour = kDefaultColour;
  Colour gradientTo = kDefaultColour;  // kDefaultColour: one colour

  bool operator==(const ClientFill&) const = default;
};

enum class TaskbarProgress { None, Indeterminate, Normal, Error, Paused };
enum class BalloonIcon { None, Info, Warning, Error };

namespace modifier_key {
inline constexpr uint32_t kShift = 1;
inline constexpr uint32_t kControl = 2;
inline constexpr uint32_t kAlt = 4;
}  // namespace modifier_key

enum class WindowEventKind {
  Click,            // button, check box (checked state already changed), radio button, label, image, panel, shape
  Change,           // the text of an edit, memo, rich text or combo box; a track bar's position; an
                    // up-down's position (item: the new position)
  Select,           // the selection of a list, combo box, list view, tab strip (item) or tree view (node)
  ItemCheck,        // the check box of a list item (item) or tree node (node) was toggled
  MouseUp,          // a mouse button released over a tree view (x, y, hit, node, button)
  KeyUp,            // a key released in a control (key: the virtual key)
  Scroll,           // a memo or rich text was scrolled by key, scroll bar or wheel
  Link,             // a link in rich text was clicked (text)
  CloseRequest,     // the user asked to close the window; it stays open
  Minimized,        // the user minimised the window
  MenuCommand,      // an extra item of the window's system menu (item: its id)
  ThumbnailButton,  // a button of the taskbar thumbnail (item: its id)
  TrayClick,
  TrayDoubleClick,
  Activated,        // the window became the active one (item 1) or stopped being it (item 0)
};

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::Click;
  WindowHandle window = 0;   // the top-level window; 0 for the tray icon
  WindowHandle control = 0;  // 0 for events of the window itself
  int item = -1;
  TreeNode node = 0;
  int key = 0;
  int x = 0;  // client coordinates of the control
  int y = 0;
  int button = 0;  // 1 left, 2 right
  TreeHit hit = TreeHit::Nowhere;
  std::string text;
};

class WindowEventSink {
 public:
  virtual ~WindowEventSink() = default;
  virtual void OnWindowEvent(const WindowEvent& event) = 0;
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  // One sink for every window of the host; null drops the events.
  virtual void SetEventSink(WindowEventSink* sink) = 0;

  // Windows and controls. Both give 0 when the system cannot make them. A control is
  // visible and enabled unless its options say otherwise; the tab order is the order of
  // creation.
  virtual WindowHandle CreateTopWindow(const WindowSpec& spec) = 0;
  virtual WindowHandle CreateControl(WindowHandle parent, const ControlSpec& spec) = 0;
  // Destroys a window or control with everything it holds; unknown handles are ignored.
  virtual void Destroy(WindowHandle handle) = 0;
  virtual bool Exists(WindowHandle handle) = 0;

  // Showing top-level windows. A modal window disables the host's other windows until
  // EndModal or Hide; the engine runs the wait itself (WaitMessage until it has its
  // answer), so a modal window stays on screen after its answer until it is hidden. A
  // window shown is painted at once, controls and all, and becomes the active one; the
  // keyboard focus goes to its first control that takes it, unless it has one.
  //
  // As in a dialog of the system, the focused button is the one Enter presses and looks
  // so; while no button has the focus, the window's default button is that one. Alt
  // with the letter marked by "&" in a caption presses that button or check box, or
  // focuses the control after that label.
  virtual void Show(WindowHandle window, bool modal) = 0;
  virtual void EndModal(WindowHandle window) = 0;
  virtual void Hide(WindowHandle window) = 0;
  virtual void Minimize(WindowHandle window) = 0;
  // Back from minimised, shown, on top of the others and the foreground window.
  virtual void Restore(WindowHandle window) = 0;
  virtual void BringToFront(WindowHandle window) = 0;
  virtual bool IsMinimized(WindowHandle window) = 0;
  virtual void CenterOnScreen(WindowHandle window) = 0;
  virtual void SetClientSize(WindowHandle window, int width, int height) = 0;
  // Paints the window now (a splash shown before a long step).
  virtual void Repaint(WindowHandle window) = 0;
  // While frozen the window does not redraw; unfreezing draws it again.
  virtual void FreezeDrawing(WindowHandle window, bool frozen) = 0;
  // Resets the system menu, then greys its Close item or not and appends the extras
  // after a separator; choosing one raises MenuCommand.
  virtual void SetSystemMenu(WindowHandle window, const std::vector<MenuItem>& extras, bool closeEnabled) = 0;

  // State of windows and controls.
  //
  // The caption or the text. A drop-down list shows only its items: setting its text
  // picks the first item equal to it (letter case ignored), or none. The text of a
  // list, list view or tree view is that of its (first) selected item or node.
  virtual void SetText(WindowHandle handle, const std::string& text) = 0;
  virtual std::string Text(WindowHandle handle) = 0;
  virtual void SetBounds(WindowHandle handle, const Rect& bounds) = 0;
  virtual Rect Bounds(WindowHandle handle) = 0;
  virtual void SetEnabled(WindowHandle handle, bool enabled) = 0;
  virtual bool IsEnabled(WindowHandle handle) = 0;
  // Visible by its own flag; a control of a hidden window keeps its flag.
  virtual void SetVisible(WindowHandle handle, bool visible) = 0;
  virtual bool IsVisible(WindowHandle handle) = 0;
  virtual void SetFont(WindowHandle handle, const FontSpec& font) = 0;
  virtual FontSpec Font(WindowHandle handle) = 0;
  // The room a text takes in the control's font, drawn as a label draws it ("&" marks the
  // next letter, "&&" is one "&"): line by line, each line broken at blanks to fit
  // `wrapWidth` when that is above 0. An empty text takes the height of one line.
  virtual Size MeasureText(WindowHandle control, const std::string& text, int wrapWidth) = 0;
  virtual void SetBackground(WindowHandle handle, Colour colour) = 0;
  virtual void Focus(WindowHandle control) = 0;
  // The control with the keyboard focus; 0 when none of the host's has it.
  virtual WindowHandle FocusedControl() = 0;

  // Check boxes and radio buttons.
  virtual void SetChecked(WindowHandle control, bool checked) = 0;
  virtual bool IsChecked(WindowHandle control) = 0;

  // Edits, memos and rich text.
  virtual void SetReadOnly(WindowHandle control, bool readOnly) = 0;
  virtual bool IsReadOnly(WindowHandle control) = 0;
  // Characters the user may type; 0 for no limit. Reads back what was set.
  virtual void SetMaxLength(WindowHandle control, int length) = 0;
  virtual int MaxLength(WindowHandle control) = 0;
  virtual ScrollState VerticalScroll(WindowHandle control) = 0;
  // Rich text: RTF when the text starts with "{\rtf", plain text otherwise. Text()
  // gives the plain text.
  virtual void SetRichText(WindowHandle control, const std::string& text) = 0;

  // Lists: list boxes, check lists, combo boxes, list views (the first column), tab
  // strips. New items clear the selection and the checks; an editable combo box keeps its
  // text; a tab strip shows its first tab, and keeps showing one when given none.
  virtual void SetItems(WindowHandle control, const std::vector<std::string>& items) = 0;
  virtual std::vector<std::string> Items(WindowHandle control) = 0;
  // Selected item indexes in ascending order; one at most in single-choice lists.
  virtual void SetSelection(WindowHandle control, const std::vector<int>& indexes) = 0;
  virtual std::vector<int> Selection(WindowHandle control) = 0;
  virtual void SetItemChecked(WindowHandle control, int index, bool checked) = 0;
  virtual bool IsItemChecked(WindowHandle control, int index) = 0;
  // List views: the columns, and the cells after the first of a row.
  virtual void SetColumns(WindowHandle control, const std::vector<ListColumn>& columns) = 0;
  virtual void SetSubItems(WindowHandle control, int index, const std::vector<std::string>& cells) = 0;
  virtual std::vector<std::string> SubItems(WindowHandle control, int index) = 0;

  // Progress bars, track bars and up-downs.
  virtual void SetRange(WindowHandle control, int min, int max) = 0;
  virtual void SetPosition(WindowHandle control, int position) = 0;
  virtual int Position(WindowHandle control) = 0;
  // A progress bar that runs on by itself instead of showing a position.
  virtual void SetMarquee(WindowHandle control, bool on) = 0;

  // Images; a button shows its picture beside its caption (see the glyph options).
  virtual void SetPicture(WindowHandle control, const Picture& picture) = 0;

  // Tab strips: the tabs are the items, the tab shown is the selection. The part of the
  // strip's client area where its pages go.
  virtual Rect TabPageArea(WindowHandle control) = 0;

  // Up-downs: range and position as for bars. The buddy is an edit that shows the
  // position and takes it as typed; an up-down stands at its right.
  virtual void SetBuddy(WindowHandle upDown, WindowHandle edit) = 0;

  // Animations. Opening one stops what played; false when the system lacks the
  // animation or cannot play the file. Played over and over until stopped.
  virtual bool OpenAnimation(WindowHandle control, CommonAnimation animation) = 0;
  virtual bool OpenAnimationFile(WindowHandle control, const std::string& path) = 0;
  virtual bool PlayAnimation(WindowHandle control, bool playing) = 0;

  // Bevels and shapes, drawn by the host.
  virtual void SetBevel(WindowHandle control, const BevelSpec& bevel) = 0;
  virtual void SetShape(WindowHandle control, const ShapeSpec& shape) = 0;

  // Glass. The glass parts drag the window as its caption does, whether the system shows
  // glass or not; true when it does (desktop composition is on). Without it the engine
  // paints the margins itself with client fills.
  virtual bool SetGlassFrame(WindowHandle window, const GlassFrame& glass) = 0;
  // Hides the caption's text and icon, or shows them again; false where the system's
  // visual style cannot (before Vista, or without themes).
  virtual bool SetCaptionHidden(WindowHandle window, bool hidden) = 0;
  // Replaces the fills of the window's client area, painted in order.
  virtual void SetClientFills(WindowHandle window, const std::vector<ClientFill>& fills) = 0;

  // Tree views. Images are of one size each (the first picture's); the state images
  // replace the check boxes of a check box tree.
  virtual void SetTreeImages(WindowHandle control, const std::vector<Picture>& images,
                             const std::vector<Picture>& stateImages) = 0;
  // Adds a node as the last child of `parent` (0: a root node).
  virtual TreeNode AddTreeNode(WindowHandle control, TreeNode parent, const TreeNodeSpec& spec) = 0;
  virtual void UpdateTreeNode(WindowHandle control, TreeNode node, const TreeNodeSpec& spec) = 0;
  // The node as it is now, with the user's checks and expansions.
  virtual TreeNodeSpec TreeNodeState(WindowHandle control, TreeNode node) = 0;
  virtual std::vector<TreeNode> TreeChildren(WindowHandle control, TreeNode parent) = 0;
  // Removes a node with its children; 0 removes all.
  virtual void RemoveTreeNode(WindowHandle control, TreeNode node) = 0;
  virtual void SelectTreeNode(WindowHandle control, TreeNode node) = 0;
  virtual TreeNode SelectedTreeNode(WindowHandle control) = 0;
  // The rectangle of the node's text in the tree's client area.
  virtual Rect TreeNodeBounds(WindowHandle control, TreeNode node) = 0;

  // A popup menu at a point of a control's client area; the id chosen, 0 when the user
  // dismissed it.
  virtual int ShowPopupMenu(WindowHandle control, int x, int y, const std::vector<MenuItem>& items) = 0;
  // The modifier keys held down now (modifier_key bits).
  virtual uint32_t ModifierKeys() = 0;

  // The window's taskbar button (Windows 7 and later). False when the system has no
  // such taskbar or refused the call; the engine ignores the failure.
  virtual bool SetTaskbarProgress(WindowHandle window, TaskbarProgress state) = 0;
  virtual bool SetTaskbarProgressValue(WindowHandle window, uint64_t done, uint64_t total) = 0;
  // An empty picture removes the overlay.
  virtual bool SetTaskbarOverlay(WindowHandle window, const Picture& icon, const std::string& description) = 0;
  // The one thumbnail button; its click raises ThumbnailButton. It can be added only
  // once the taskbar shows the window's button: until then it fails, and the engine
  // tries again later.
  virtual bool AddThumbnailButton(WindowHandle window, int id, const Picture& image, const std::string& tooltip) = 0;

  // The program's icon in the notification area; clicks raise TrayClick and
  // TrayDoubleClick.
  virtual void ShowTrayIcon(const Picture& icon, const std::string& tip) = 0;
  virtual void RemoveTrayIcon() = 0;
  virtual bool TrayIconVisible() = 0;
  // A balloon at the tray icon (shown first when it is not).
  virtual bool ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon,
                           uint32_t timeoutMs) = 0;
};

}  // namespace qv::platform
