#pragma once
// A headless window host. It keeps every window and control with its state as the
// system would, and lets a test (or the sandbox runner, answering from an answer file)
// act as the user: click, type, pick, check, scroll, close. What the user does is
// posted to the main thread (SimUserInterface::Post) and reaches the engine's sink at
// its next message handling, while it waits in its message loop, as on Windows. The
// user can only use what is there for a user: a control that is hidden or disabled, in
// a window that is not shown or that a modal window blocks, refuses the action, and
// the refusal is logged.
//
// Every window shown is recorded in the headless user's log (UiKind::Dialog, with a
// description of what it showed), and so are balloons and popup menus; menus take
// their answers from the user's script.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/file_system.h"
#include "platform/os_info.h"
#include "platform/sim/sim_user_interface.h"
#include "platform/window_host.h"

namespace qv::platform::sim {

// Virtual keys the simulated user presses.
namespace vkey {
inline constexpr int kReturn = 0x0D;
inline constexpr int kEscape = 0x1B;
inline constexpr int kSpace = 0x20;
inline constexpr int kApps = 0x5D;  // the context-menu key
}  // namespace vkey

// The taskbar button of a window, as the taskbar shows it.
struct SimTaskbarButton {
  TaskbarProgress progress = TaskbarProgress::None;
  uint64_t done = 0;
  uint64_t total = 0;
  bool overlay = false;
  std::string overlayDescription;
  int thumbnailButton = -1;  // the id; -1 for none
  std::string thumbnailTooltip;
};

struct SimTray {
  bool visible = false;
  std::string tip;
};

// What an animation control was given and whether it plays.
struct SimAnimation {
  std::optional<CommonAnimation> common;
  std::string file;  // the AVI file, when it plays one
  bool playing = false;
};

// The glass of a window and what the engine paints in its place.
struct SimGlass {
  GlassFrame frame;
  bool shown = false;  // the system shows glass: composition is on
  bool captionHidden = false;
  std::vector<ClientFill> fills;
};

class SimWindowHost : public WindowHost {
 public:
  // The Windows version decides about the taskbar (7 and later) and balloons (2000,
  // ME and later); the display gives the screen to centre on, desktop composition and
  // themes; the files are those an animation control opens.
  SimWindowHost(SimUserInterface& ui, OsInfo& os, Display& display, FileSystem& files);
  ~SimWindowHost() override;

  void SetEventSink(WindowEventSink* sink) override;
  WindowHandle CreateTopWindow(const WindowSpec& spec) override;
  WindowHandle CreateControl(WindowHandle parent, const ControlSpec& spec) override;
  void Destroy(WindowHandle handle) override;
  bool Exists(WindowHandle handle) override;

  void Show(WindowHandle window, bool modal) override;
  void EndModal(WindowHandle window) override;
  void Hide(WindowHandle window) override;
  void Minimize(WindowHandle window) override;
  void Restore(WindowHandle window) override;
  void BringToFront(WindowHandle window) override;
  bool IsMinimized(WindowHandle window) override;
  void CenterOnScreen(WindowHandle window) override;
  void SetClientSize(WindowHandle window, int width, int height) override;
  void Repaint(WindowHandle window) override;
  void FreezeDrawing(WindowHandle window, bool frozen) override;
  void SetSystemMenu(WindowHandle window, const std::vector<MenuItem>& extras, bool closeEnabled) override;

  void SetText(WindowHandle handle, const std::string& text) override;
  std::string Text(WindowHandle handle) override;
  void SetBounds(WindowHandle handle, const Rect& bounds) override;
  Rect Bounds(WindowHandle handle) override;
  void SetEnabled(WindowHandle handle, bool enabled) override;
  bool IsEnabled(WindowHandle handle) override;
  void SetVisible(WindowHandle handle, bool visible) override;
  bool IsVisible(WindowHandle handle) override;
  void SetFont(WindowHandle handle, const FontSpec& font) override;
  FontSpec Font(WindowHandle handle) override;
  // 7 pixels a character; a line as high as the font (its points at the screen's
  // resolution, and a fifth for the leading): 13 pixels for the dialog font.
  Size MeasureText(WindowHandle control, const std::string& text, int wrapWidth) override;
  void SetBackground(WindowHandle handle, Colour colour) override;
  void Focus(WindowHandle control) override;
  WindowHandle FocusedControl() override;

  void SetChecked(WindowHandle control, bool checked) override;
  bool IsChecked(WindowHandle control) override;
  void SetReadOnly(WindowHandle control, bool readOnly) override;
  bool IsReadOnly(WindowHandle control) override;
  void SetMaxLength(WindowHandle control, int length) override;
  int MaxLength(WindowHandle control) override;
  // Lines of 13 pixels, wrapped at 6 pixels a character when the memo wraps.
  ScrollState VerticalScroll(WindowHandle control) override;
  // RTF is kept as given; Text gives it without its control words.
  void SetRichText(WindowHandle control, const std::string& text) override;

  void SetItems(WindowHandle control, const std::vector<std::string>& items) override;
  std::vector<std::string> Items(WindowHandle control) override;
  void SetSelection(WindowHandle control, const std::vector<int>& indexes) override;
  std::vector<int> Selection(WindowHandle control) override;
  void SetItemChecked(WindowHandle control, int index, bool checked) override;
  bool IsItemChecked(WindowHandle control, int index) override;
  void SetColumns(WindowHandle control, const std::vector<ListColumn>& columns) override;
  void SetSubItems(WindowHandle control, int index, const std::vector<std::string>& cells) override;
  std::vector<std::string> SubItems(WindowHandle control, int index) override;

  void SetRange(WindowHandle control, int min, int max) override;
  void SetPosition(WindowHandle control, int position) override;
  int Position(WindowHandle control) override;
  void SetMarquee(WindowHandle control, bool on) override;
  void SetPicture(WindowHandle control, const Picture& picture) override;
  // The tab row is 21 pixels high, the frame 2 pixels wide.
  Rect TabPageArea(WindowHandle control) override;
  void SetBuddy(WindowHandle upDown, WindowHandle edit) override;
  // Every common animation is there; a file plays when it is an AVI file ("RIFF" ... "AVI ").
  bool OpenAnimation(WindowHandle control, CommonAnimation animation) override;
  bool OpenAnimationFile(WindowHandle control, const std::string& path) override;
  bool PlayAnimation(WindowHandle control, bool playing) override;
  void SetBevel(WindowHandle control, const BevelSpec& bevel) override;
  void SetShape(WindowHandle control, const ShapeSpec& shape) override;
  bool SetGlassFrame(WindowHandle window, const GlassFrame& glass) override;
  bool SetCaptionHidden(WindowHandle window, bool hidden) override;
  void SetClientFills(WindowHandle window, const std::vector<ClientFill>& fills) override;

  void SetTreeImages(WindowHandle control, const std::vector<Picture>& images,
                     const std::vector<Picture>& stateImages) override;
  TreeNode AddTreeNode(WindowHandle control, TreeNode parent, const TreeNodeSpec& spec) override;
  void UpdateTreeNode(WindowHandle control, TreeNode node, const TreeNodeSpec& spec) override;
  TreeNodeSpec TreeNodeState(WindowHandle control, TreeNode node) override;
  std::vector<TreeNode> TreeChildren(WindowHandle control, TreeNode parent) override;
  void RemoveTreeNode(WindowHandle control, TreeNode node) override;
  void SelectTreeNode(WindowHandle control, TreeNode node) override;
  TreeNode SelectedTreeNode(WindowHandle control) override;
  // Rows of 18 pixels, 19 pixels of indent a level, 7 pixels a character.
  Rect TreeNodeBounds(WindowHandle control, TreeNode node) override;

  int ShowPopupMenu(WindowHandle control, int x, int y, const std::vector<MenuItem>& items) override;
  uint32_t ModifierKeys() override;

  bool SetTaskbarProgress(WindowHandle window, TaskbarProgress state) override;
  bool SetTaskbarProgressValue(WindowHandle window, uint64_t done, uint64_t total) override;
  bool SetTaskbarOverlay(WindowHandle window, const Picture& icon, const std::string& description) override;
  bool AddThumbnailButton(WindowHandle window, int id, const Picture& image, const std::string& tooltip) override;
  void ShowTrayIcon(const Picture& icon, const std::string& tip) override;
  void RemoveTrayIcon() override;
  bool TrayIconVisible() override;
  bool ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon, uint32_t timeoutMs) override;

  // What a test sees.
  //
  // The top-level windows in order of creation, and the controls of a window or
  // control (its direct children) in tab order.
  std::vector<WindowHandle> TopWindows() const;
  std::vector<WindowHandle> Children(WindowHandle handle) const;
  // The top-level window a control belongs to (itself for a window); 0 when unknown.
  WindowHandle WindowOf(WindowHandle handle) const;
  std::optional<ControlKind> KindOf(WindowHandle control) const;
  uint32_t OptionsOf(WindowHandle control) const;
  // Shown, not minimised, and every parent visible: what the user can see.
  bool IsShowing(WindowHandle handle) const;
  bool IsModal(WindowHandle window) const;
  bool IsFrozen(WindowHandle window) const;
  WindowHandle ForegroundWindow() const;
  Picture PictureOf(WindowHandle control) const;
  std::vector<MenuItem> SystemMenuOf(WindowHandle window) const;
  bool CloseEnabled(WindowHandle window) const;
  SimTaskbarButton TaskbarButton(WindowHandle window) const;
  SimTray Tray() const;
  SimAnimation AnimationOf(WindowHandle control) const;
  SimGlass GlassOf(WindowHandle window) const;
  WindowHandle BuddyOf(WindowHandle upDown) const;
  BevelSpec BevelOf(WindowHandle control) const;
  Colour BackgroundOf(WindowHandle handle) const;
  ShapeSpec ShapeOf(WindowHandle control) const;
  // The first control of a window, at any depth, whose text is `text` without regard
  // to letter case and to the accelerator "&"; 0 when there is none.
  WindowHandle FindControl(WindowHandle window, const std::string& text) const;
  // The first control of a window, at any depth, with this name (letter case ignored),
  // and the name a window or control was created with.
  WindowHandle FindNamed(WindowHandle window, const std::string& name) const;
  std::string NameOf(WindowHandle handle) const;
  // A window as the user sees it, one line for the window and one for each visible
  // control, indented by depth: kind, "text" and the state worth seeing.
  std::string Describe(WindowHandle window) const;

  // Runs on the main thread after a window is shown, so that a test or the sandbox
  // runner can answer it with the actions below.
  void SetShowHandler(std::function<void(WindowHandle)> handler);
  void SetModifierKeys(uint32_t keys);

  // The user's doing. Each is posted and carried out at the main thread's next message
  // handling, against the windows as they are then.
  //
  // A button, check box (toggles it), radio button (checks it, clears the others of
  // its parent), label, image or panel.
  void Click(WindowHandle control);
  // Replaces the text of an edit, memo, rich text or combo box with `text`, cut at the
  // control's maximum length, as typing would.
  void Type(WindowHandle control, const std::string& text);
  // Picks the item of a list, combo box or list view, or a tab of a tab strip; in a
  // multiple-choice list the picked items become the selection.
  void Choose(WindowHandle control, int index);
  void ChooseItems(WindowHandle control, const std::vector<int>& indexes);
  // Picks the first item with this text (letter case ignored).
  void ChooseText(WindowHandle control, const std::string& item);
  // Toggles the check box of a list item.
  void ToggleItem(WindowHandle control, int index);
  // Selects a tree node, toggles its check box, or clicks a part of it (which selects
  // it first when the click is on its icon or text).
  void ChooseNode(WindowHandle control, TreeNode node);
  void ToggleNode(WindowHandle control, TreeNode node);
  void ClickNode(WindowHandle control, TreeNode node, TreeHit part, int button = 1);
  // Moves a track bar.
  void Slide(WindowHandle control, int position);
  // Clicks an up-down's up (steps > 0) or down arrow, |steps| times: the position moves
  // by one a click, stops at the ends or wraps round, and shows in the buddy.
  void Spin(WindowHandle control, int steps);
  // Scrolls a memo or rich text to a line; ScrollToEnd to its last page.
  void ScrollTo(WindowHandle control, int position);
  void ScrollToEnd(WindowHandle control);
  void ClickLink(WindowHandle control, const std::string& link);
  // A key pressed in a control. Enter presses the focused button or else the window's
  // default button, Escape its cancel button; other keys raise KeyUp.
  void PressKey(WindowHandle control, int key);
  // Alt with a letter in a window: the first control whose caption marks it with "&"
  // presses a button or check box, or focuses the control after a label.
  void PressMnemonic(WindowHandle window, char letter);
  // Presses the mouse at a point of the window's client area and drags it: glass there
  // moves the window as its caption would.
  void DragAt(WindowHandle window, int x, int y, int dx, int dy);
  // The user switches to a window, or to another program (0).
  void ActivateByUser(WindowHandle window);
  // The close box (Alt+F4), the minimise box, an item of the system menu.
  void Close(WindowHandle window);
  void MinimizeByUser(WindowHandle window);
  void ChooseSystemMenu(WindowHandle window, int id);
  void ClickThumbnailButton(WindowHandle window, int id);
  void ClickTray(bool twice = false);

  struct State;

 private:
  // Posts a user action; it runs under the host's lock and gives the event to deliver,
  // or a refusal to log.
  void Act(std::string what, WindowHandle target, std::function<std::optional<WindowEvent>(State&, std::string&)> act);
  void Deliver(const WindowEvent& event);

  SimUserInterface& ui_;
  OsInfo& os_;
  Display& display_;
  FileSystem& files_;
  std::shared_ptr<State> state_;
};

}  // namespace qv::platform::sim
