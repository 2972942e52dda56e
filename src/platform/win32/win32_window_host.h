#pragma once
// Windows and controls of the real system: top-level windows of a dialog class of the
// engine's own (the dialog manager handles focus, Tab and the default button), the
// system's controls (common controls 6 and visual styles under the engine's manifest)
// through the ANSI calls, the taskbar list of Windows 7 for the taskbar button and the
// shell's notification area for the tray icon.
//
// The keys that move between controls and press buttons are handled in a message hook
// of the main thread, so that they work in any message loop (the engine's own, a
// message box's). Free of system headers, like the platform object that holds it.
#include <memory>

#include "platform/window_host.h"

namespace qv::platform::win32 {

class Win32WindowHost final : public WindowHost {
 public:
  // Cheap: classes, the hook, COM and the taskbar list come with their first use, on the
  // main thread.
  Win32WindowHost();
  ~Win32WindowHost() override;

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
  // LockWindowUpdate: one window of the desktop at a time.
  void FreezeDrawing(WindowHandle window, bool frozen) override;
  void SetSystemMenu(WindowHandle window, const std::vector<MenuItem>& extras, bool closeEnabled) override;

  void SetText(WindowHandle handle, const std::string& text) override;
  std::string Text(WindowHandle handle) override;
  void SetBounds(WindowHandle handle, const Rect& bounds) override;
  // A combo box is as high as its font makes it, whatever height was asked for.
  Rect Bounds(WindowHandle handle) override;
  void SetEnabled(WindowHandle handle, bool enabled) override;
  bool IsEnabled(WindowHandle handle) override;
  void SetVisible(WindowHandle handle, bool visible) override;
  bool IsVisible(WindowHandle handle) override;
  void SetFont(WindowHandle handle, const FontSpec& font) override;
  FontSpec Font(WindowHandle handle) override;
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
  ScrollState VerticalScroll(WindowHandle control) override;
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
  // A button's picture goes to its image list (common controls 6); a flat one draws it.
  void SetPicture(WindowHandle control, const Picture& picture) override;
  Rect TabPageArea(WindowHandle control) override;
  void SetBuddy(WindowHandle upDown, WindowHandle edit) override;
  // The common animations are the AVI resources of shell32.dll.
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

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv::platform::win32
