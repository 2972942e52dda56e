#pragma once
// One wizard dialog on the screen: the dialog model mirrored into a top-level window and
// its controls through the platform's window host. Every change of the model reaches the
// window; every change the user makes reaches the model first and then the handler the
// control's event property names (through the binding).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "ui/dialog_binding.h"
#include "ui/dialog_model.h"
#include "ui/folder_views.h"

namespace qv::ui {

class DialogWindow final : public ModelObserver {
 public:
  // Creates the window (hidden) and its controls. The model is scaled from its design
  // resolution (PixelsPerInch) to the screen's.
  DialogWindow(platform::Platform& machine, DialogModel& model, DialogBinding& binding);
  ~DialogWindow() override;
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  platform::WindowHandle Handle() const { return window_; }
  // The control that mirrors a component; 0 for none.
  platform::WindowHandle ControlOf(const Component& c) const;
  Component* ComponentOf(platform::WindowHandle control) const;

  // A user's doing in this window, from the host's event sink.
  void OnEvent(const platform::WindowEvent& event);
  // The model changed (whoever changed it): the window follows.
  void PropertyChanged(Component& component, const std::string& property) override;

  // The window has been shown: the first time, the form's ActiveControl takes the focus.
  void Shown();

  // Design pixels to screen pixels, and back.
  int Scale(int64_t designPixels) const;
  int64_t Unscale(int screenPixels) const;

 private:
  // The virtual key of the keyboard's context-menu key.
  static constexpr int kContextMenuKey = 93;
  // A tree's nodes depth first: the order of its lines.
  std::vector<platform::TreeNode> NodeOrder(platform::WindowHandle h);
  // The feature menu for a node of the feature tree, at a point of its client area.
  void FeaturePopup(Component& tree, platform::WindowHandle h, platform::TreeNode node, int x, int y);
  struct Control {
    Component* component;
    platform::WindowHandle handle;
    platform::ControlKind kind;
  };
  void CreateControls(Component& parent, platform::WindowHandle parentHandle);
  platform::ControlSpec SpecOf(Component& c, platform::ControlKind kind) const;
  platform::FontSpec FontOf(Component& c) const;
  platform::FontSpec OwnFontOf(Component& c) const;
  void Mirror(Component& c, const std::string& property);
  void MirrorAll(Component& c);
  void MirrorPicture(Component& c);
  void MirrorAnimation(Component& c);
  // A label that sizes itself takes the room of its caption.
  void AutoSize(Component& label);
  void SyncRadios(Component& clicked);
  const Control* Find(const Component& c) const;

  // Page controls: the tabs are the captions of the sheets whose tab shows; the active
  // sheet is the one shown, in the page area of the strip.
  std::vector<Component*> TabbedSheets(const Component& pages) const;
  void ShowPages(Component& pages);
  void PlaceSheets(Component& pages);
  // Up-downs and the edit they step (their Associate): the edit shows the position, and
  // what is typed into it is the position.
  void LinkBuddy(Component& upDown);
  Component* BuddyOf(const Component& upDown) const;
  void BuddyTextIntoModel(Component& upDown, bool byUser);
  void PositionsFromBuddy(Component& edit);

  // The form's glass, and what stands in for it where the system shows none.
  void ApplyGlass();
  void PaintGlassStandIn();

  platform::Platform& machine_;
  platform::WindowHost& host_;
  DialogModel& model_;
  DialogBinding& binding_;
  platform::WindowHandle window_ = 0;
  int designDpi_ = 96;
  int screenDpi_ = 96;
  std::map<const Component*, Control> controls_;
  std::map<platform::WindowHandle, Component*> byHandle_;
  // While the window itself writes user changes into the model, the model's echo is not
  // written back.
  bool applyingUserChange_ = false;
  bool shownBefore_ = false;
  FolderViewWindow folderViews_;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  platform::GlassFrame glass_;
  bool glassStandIn_ = false;  // the engine paints the glass margins
  bool windowActive_ = true;
};

// The host's kind for a component, when it has one on the screen.
std::optional<platform::ControlKind> ScreenKindOf(const Component& c);

}  // namespace qv::ui
