#include "ui/dialog_window.h"

#include <algorithm>

#include "common/engine_error.h"
#include "common/text.h"
#include "common/win_path.h"
#include "ui/colours.h"
#include "ui/control_looks.h"
#include "ui/feature_pictures.h"
#include "ui/pictures.h"

namespace qv::ui {
namespace {

using SK = platform::ControlKind;
using platform::WindowHandle;
namespace option = platform::control_option;

bool Is(const std::string& value, std::string_view word) { return text::EqualsNoCase(value, word); }

// The properties whose change moves or resizes a control.
bool IsPlace(const std::string& p) {
  return Is(p, "Left") || Is(p, "Top") || Is(p, "Width") || Is(p, "Height");
}

std::vector<int> IndexesOf(const std::vector<std::string>& items, const std::vector<std::string>& wanted) {
  std::vector<int> indexes;
  for (size_t i = 0; i < items.size(); ++i)
    if (std::find(wanted.begin(), wanted.end(), items[i]) != wanted.end()) indexes.push_back(int(i));
  return indexes;
}

}  // namespace

std::optional<platform::ControlKind> ScreenKindOf(const Component& c) {
  using K = ui::ClassKind;
  switch (c.Kind()) {
    case K::Label:
    case K::StaticText:
    case K::GlowLabel: return SK::Label;
    case K::Edit:
    case K::MaskEdit: return SK::Edit;
    case K::Memo: return SK::Memo;
    case K::RichEdit:
    case K::HtmlViewer: return SK::RichText;
    case K::Button: return SK::Button;
    case K::CheckBox: return SK::CheckBox;
    case K::RadioButton: return SK::RadioButton;
    case K::ListBox:
    case K::FileListBox:
    case K::DirectoryListBox: return SK::ListBox;
    case K::CheckListBox: return SK::CheckListBox;
    case K::ComboBox:
      return Is(c.Text("Style"), "csDropDownList") ? SK::DropDownList : SK::ComboBox;
    case K::DriveComboBox:
    case K::FilterComboBox:
    case K::ShellCombo: return SK::DropDownList;
    case K::GroupBox: return SK::GroupBox;
    case K::Panel:
    case K::TabSheet:
    case K::Glass:
    case K::FlashFrame: return SK::Panel;
    case K::PageControl: return SK::Tabs;
    case K::UpDown: return SK::UpDown;
    case K::Animate: return SK::Animation;
    case K::Bevel: return SK::Bevel;
    case K::Shape: return SK::Shape;
    case K::ProgressBar:
    case K::Gauge: return SK::ProgressBar;
    case K::TrackBar: return SK::TrackBar;
    case K::Image: return SK::Image;
    case K::TreeView:
    case K::ShellTree: return SK::TreeView;
    case K::ShellList: return SK::ListView;
    case K::Form:
    case K::NonVisual: return std::nullopt;
  }
  return std::nullopt;
}

DialogWindow::DialogWindow(platform::Platform& machine, DialogModel& model, DialogBinding& binding)
    : machine_(machine), host_(machine.Windows()), model_(model), binding_(binding), folderViews_(machine, *this) {
  Component& form = model_.Form();
  designDpi_ = int(std::max<int64_t>(1, form.Integer("PixelsPerInch", 96)));
  screenDpi_ = std::max(1, machine.Screen().ScreenDpi());

  platform::WindowSpec spec;
  spec.caption = form.Text("Caption");
  spec.name = winpath::BaseName(model_.FileName());
  const int64_t clientWidth = form.Integer("ClientWidth");
  const int64_t clientHeight = form.Integer("ClientHeight");
  spec.clientWidth = Scale(clientWidth > 0 ? clientWidth : form.Integer("Width"));
  spec.clientHeight = Scale(clientHeight > 0 ? clientHeight : form.Integer("Height"));
  spec.left = Scale(form.Integer("Left"));
  spec.top = Scale(form.Integer("Top"));
  const std::string border = form.Text("BorderStyle");
  // A wizard page cannot be resized, whatever its design says.
  spec.border = Is(border, "bsNone")          ? platform::BorderStyle::None
                : Is(border, "bsToolWindow")  ? platform::BorderStyle::ToolWindow
                : Is(border, "bsSizeToolWin") ? platform::BorderStyle::ToolWindow
                : Is(border, "bsDialog")      ? platform::BorderStyle::Dialog
                                              : platform::BorderStyle::Single;
  const std::string icons = form.Text("BorderIcons");
  spec.systemMenu = text::ContainsNoCase(icons, "biSystemMenu");
  spec.minimizeBox = text::ContainsNoCase(icons, "biMinimize");
  spec.maximizeBox = false;
  spec.taskbarButton = true;
  spec.background = ColourOf(form.Text("Color"));
  spec.font = FontOf(form);
  clientWidth_ = spec.clientWidth;
  clientHeight_ = spec.clientHeight;
  window_ = host_.CreateTopWindow(spec);
  if (!window_) throw EngineError("Unable to create the window of the dialog " + model_.FileName());
  CreateControls(form, window_);
  // What links controls to each other, once all of them are there.
  for (Component* c : model_.Controls()) {
    if (c->Kind() == ui::ClassKind::PageControl) ShowPages(*c);
    if (c->Kind() == ui::ClassKind::UpDown) LinkBuddy(*c);
  }
  ApplyGlass();
  model_.SetObserver(this);
}

DialogWindow::~DialogWindow() {
  model_.SetObserver(nullptr);
  if (window_) host_.Destroy(window_);
}

void DialogWindow::Shown() {
  if (shownBefore_) return;
  shownBefore_ = true;
  const std::string active = model_.Form().Text("ActiveControl");
  if (active.empty()) return;
  Component* c = model_.Find(active);
  const Control* control = c ? Find(*c) : nullptr;
  if (control && host_.IsEnabled(control->handle) && host_.IsVisible(control->handle)) host_.Focus(control->handle);
}

int DialogWindow::Scale(int64_t designPixels) const {
  return int(designPixels * screenDpi_ / designDpi_);
}

int64_t DialogWindow::Unscale(int screenPixels) const {
  return (int64_t(screenPixels) * designDpi_ + screenDpi_ / 2) / screenDpi_;
}

platform::FontSpec DialogWindow::FontOf(Component& c) const {
  platform::FontSpec f;
  const bool own = &c == &model_.Form() || !c.Flag("ParentFont");
  // The host draws no glow: a glowing label is drawn in bold instead, as it is where the
  // system has no visual themes.
  if (c.Kind() == ui::ClassKind::GlowLabel) {
    f = own ? OwnFontOf(c) : OwnFontOf(model_.Form());
    f.bold = true;
    return f;
  }
  return own ? OwnFontOf(c) : f;
}

platform::FontSpec DialogWindow::OwnFontOf(Component& c) const {
  platform::FontSpec f;
  f.name = c.Text("Font.Name");
  const int64_t height = c.Integer("Font.Height", -11);
  // A negative height is the character height in design pixels; points are 1/72 inch.
  f.points = int(height < 0 ? (-height * 72 + designDpi_ / 2) / designDpi_ : (height * 72) / designDpi_);
  const std::string style = c.Text("Font.Style");
  f.bold = text::ContainsNoCase(style, "fsBold");
  f.italic = text::ContainsNoCase(style, "fsItalic");
  f.underline = text::ContainsNoCase(style, "fsUnderline");
  f.colour = ColourOf(c.Text("Font.Color"));
  if (f.colour == ColourOf("clWindowText") || f.colour == ColourOf("clBtnText")) f.colour = platform::kDefaultColour;
  return f;
}

platform::ControlSpec DialogWindow::SpecOf(Component& c, SK kind) const {
  platform::ControlSpec s;
  s.kind = kind;
  s.name = c.Name();
  s.bounds = {Scale(c.Integer("Left")), Scale(c.Integer("Top")), Scale(c.Integer("Width")),
              Scale(c.Integer("Height"))};
  if (c.TypeOf("Caption"))
    s.text = c.Text("Caption");
  else if (c.TypeOf("Text") && kind != SK::RichText)
    s.text = c.Text("Text");
  uint32_t o = 0;
  if (!c.Flag("Visible")) o |= option::kHidden;
  if (!c.Flag("Enabled")) o |= option::kDisabled;
  if (c.Flag("WordWrap")) o |= option::kWordWrap;
  const std::string align = c.Text("Alignment");
  if (Is(align, "taCenter")) o |= option::kAlignCenter;
  if (Is(align, "taRightJustify")) o |= option::kAlignRight;
  if (!c.Text("PasswordChar").empty()) o |= option::kPassword;
  if (c.Flag("ReadOnly") && kind != SK::TreeView) o |= option::kReadOnly;
  const std::string bars = c.Text("ScrollBars");
  if (Is(bars, "ssBoth") || Is(bars, "ssHorizontal")) o |= option::kHorizontalScroll;
  if (Is(bars, "ssBoth") || Is(bars, "ssVertical")) o |= option::kVerticalScroll;
  if (kind == SK::RichText) o |= option::kVerticalScroll;
  // An HTML page flows to the viewer's width: its scroll bars are for what does not fit.
  if (c.Kind() == ui::ClassKind::HtmlViewer) o = (o & ~option::kHorizontalScroll) | option::kWordWrap;
  if (c.Flag("Default")) o |= option::kDefaultButton;
  if (c.Flag("Cancel")) o |= option::kCancelButton;
  if (c.Flag("MultiSelect")) o |= option::kMultiSelect;
  if (c.Flag("Sorted")) o |= option::kSorted;
  if (c.Flag("Stretch")) o |= option::kStretch;
  if (c.Flag("Center")) o |= option::kCenterImage;
  if (text::EndsWithNoCase(c.Text("Orientation"), "Vertical")) o |= option::kVertical;
  if (Is(c.Text("BorderStyle"), "sbsSunken") || (c.Kind() == ui::ClassKind::Panel && !Is(c.Text("BevelOuter"), "bvNone")))
    o |= option::kBorder;
  if (kind == SK::Button) o |= ButtonOptions(c);
  if (kind == SK::UpDown && c.Flag("Wrap")) o |= option::kWrap;
  // A sheet's caption is its tab's.
  if (c.Kind() == ui::ClassKind::TabSheet) s.text.clear();
  s.options = o;
  return s;
}

namespace {

// The order the controls of one parent are made in. A window's controls take the focus
// in the order they were made, and the first made lies on top: the controls with windows
// of their own come first, in their tab order, and the drawn ones (labels, images, bevels)
// after them, the last of the file first, so that they lie under every windowed control
// and a later one over an earlier one, as a form draws them.
//
// The tab order is built as a form reads its file: each windowed control joins at the
// end, and one with a TabOrder moves to that place (the last place when it is beyond).
std::vector<Component*> CreationOrder(const Component& parent) {
  std::vector<Component*> order;
  std::vector<Component*> drawn;
  for (Component* c : parent.Children()) {
    if (!c->Class().windowed) {
      drawn.push_back(c);
      continue;
    }
    order.push_back(c);
    const int64_t wanted = c->Integer("TabOrder", -1);
    if (wanted < 0) continue;
    const size_t place = std::min<size_t>(size_t(wanted), order.size() - 1);
    std::rotate(order.begin() + std::ptrdiff_t(place), order.end() - 1, order.end());
  }
  order.insert(order.end(), drawn.rbegin(), drawn.rend());
  return order;
}

}  // namespace

void DialogWindow::CreateControls(Component& parent, WindowHandle parentHandle) {
  for (Component* c : CreationOrder(parent)) {
    std::optional<SK> kind = ScreenKindOf(*c);
    if (!kind) continue;
    platform::ControlSpec spec = SpecOf(*c, *kind);
    // The sheets of a page control fill the page area of its strip, whatever their design.
    const Control* pages = c->Parent() ? Find(*c->Parent()) : nullptr;
    if (pages && pages->kind == SK::Tabs) spec.bounds = host_.TabPageArea(pages->handle);
    WindowHandle handle = host_.CreateControl(parentHandle, spec);
    if (!handle) continue;
    controls_[c] = {c, handle, *kind};
    byHandle_[handle] = c;
    MirrorAll(*c);
    AutoSize(*c);
    // Controls inside a panel, group box, page control or sheet are children of its window.
    if (*kind == SK::Panel || *kind == SK::GroupBox || *kind == SK::Tabs)
      CreateControls(*c, handle);
    else
      CreateControls(*c, parentHandle);
  }
}

const DialogWindow::Control* DialogWindow::Find(const Component& c) const {
  auto it = controls_.find(&c);
  return it == controls_.end() ? nullptr : &it->second;
}

WindowHandle DialogWindow::ControlOf(const Component& c) const {
  const Control* control = Find(c);
  return control ? control->handle : 0;
}

Component* DialogWindow::ComponentOf(WindowHandle control) const {
  auto it = byHandle_.find(control);
  return it == byHandle_.end() ? nullptr : it->second;
}

// ---- the model into the window ------------------------------------------------------

void DialogWindow::MirrorAll(Component& c) {
  for (const char* p : {"Items", "Lines", "Checked", "ItemIndex", "Selection", "CheckedItems", "Min", "Max",
                        "Position", "Progress", "MaxLength", "Style", "PictureFile", "Picture", "Image", "Glyph",
                        "Bitmaps.Up", "Shape", "CommonAVI", "Document", "Color", "Font.Name", "Drive", "Directory",
                        "Filter", "Path"})
    if (c.TypeOf(p)) Mirror(c, p);
}

void DialogWindow::PropertyChanged(Component& component, const std::string& property) {
  if (applyingUserChange_) return;
  if (&component == &model_.Form()) {
    if (Is(property, "Caption")) host_.SetText(window_, component.Text("Caption"));
    if (text::StartsWithNoCase(property, "GlassFrame.")) ApplyGlass();
    return;
  }
  Mirror(component, property);
}

void DialogWindow::Mirror(Component& c, const std::string& p) {
  const Control* control = Find(c);
  if (!control) return;
  const WindowHandle h = control->handle;
  const SK kind = control->kind;
  const bool sheet = c.Kind() == ui::ClassKind::TabSheet;
  if (folderViews_.Mirror(c, p)) return;
  if (sheet && (Is(p, "Caption") || Is(p, "TabVisible") || Is(p, "Visible") || IsPlace(p))) {
    // A sheet shows its caption on its tab, and the page control places and shows it.
    if (c.Parent() && !IsPlace(p)) ShowPages(*c.Parent());
  } else if (kind == SK::Tabs && Is(p, "ActivePage")) {
    ShowPages(c);
  } else if (kind == SK::Bevel && (Is(p, "Shape") || Is(p, "Style"))) {
    host_.SetBevel(h, BevelOf(c));
  } else if (kind == SK::Shape && (Is(p, "Shape") || text::StartsWithNoCase(p, "Brush.") || text::StartsWithNoCase(p, "Pen."))) {
    host_.SetShape(h, ShapeOf(c));
  } else if (kind == SK::Animation && (Is(p, "CommonAVI") || Is(p, "FileName") || Is(p, "Active"))) {
    MirrorAnimation(c);
  } else if (kind == SK::UpDown && Is(p, "Associate")) {
    LinkBuddy(c);
  } else if (Is(p, "Caption") || (Is(p, "Text") && kind != SK::RichText)) {
    host_.SetText(h, c.Text(p));
    if (kind == SK::Edit) PositionsFromBuddy(c);
    AutoSize(c);
  } else if (kind == SK::Label && (Is(p, "AutoSize") || Is(p, "WordWrap") || Is(p, "Alignment"))) {
    AutoSize(c);
  } else if (Is(p, "Lines")) {
    if (kind == SK::RichText)
      host_.SetRichText(h, c.Text("Lines"));
    else
      host_.SetText(h, c.Text("Lines"));
  } else if (Is(p, "Document") || (Is(p, "Text") && kind == SK::RichText)) {
    host_.SetRichText(h, HtmlOrText(machine_.Files(), c));
  } else if (Is(p, "Enabled")) {
    host_.SetEnabled(h, c.Flag("Enabled"));
  } else if (Is(p, "Visible")) {
    host_.SetVisible(h, c.Flag("Visible"));
  } else if (IsPlace(p)) {
    host_.SetBounds(h, {Scale(c.Integer("Left")), Scale(c.Integer("Top")), Scale(c.Integer("Width")),
                        Scale(c.Integer("Height"))});
    if (kind == SK::Tabs) PlaceSheets(c);
    AutoSize(c);
  } else if (Is(p, "Checked")) {
    host_.SetChecked(h, c.Flag("Checked"));
  } else if (Is(p, "ReadOnly") && kind != SK::TreeView) {
    host_.SetReadOnly(h, c.Flag("ReadOnly"));
  } else if (Is(p, "MaxLength")) {
    // The watched memo's "read to the end" mark is no limit on typing.
    const int64_t length = c.Integer("MaxLength");
    host_.SetMaxLength(h, length >= 0 && length < (int64_t(1) << 31) ? int(length) : 0);
  } else if (Is(p, "Items") || (Is(p, "ImageIndexes") && kind == SK::TreeView)) {
    if (kind == SK::TreeView) {
      host_.RemoveTreeNode(h, 0);
      std::vector<platform::TreeNode> parents;
      const std::vector<std::string> pictures = c.Lines("ImageIndexes");
      size_t node = 0;
      if (c.Flag("FeatureTree")) host_.SetTreeImages(h, {FeaturePicture(false), FeaturePicture(true)}, {});
      for (const std::string& line : c.Lines("Items")) {
        size_t depth = line.find_first_not_of('\t');
        if (depth == std::string::npos) depth = line.size();
        parents.resize(std::min(parents.size(), depth));
        platform::TreeNodeSpec spec;
        spec.text = line.substr(depth);
        spec.expanded = true;
        // The feature tree shows whether each feature will be installed.
        if (c.Flag("FeatureTree") && node < pictures.size()) spec.image = std::atoi(pictures[node].c_str());
        ++node;
        parents.push_back(host_.AddTreeNode(h, parents.empty() ? 0 : parents.back(), spec));
      }
      Mirror(c, "Selected");
    } else {
      host_.SetItems(h, c.Lines("Items"));
      Mirror(c, "ItemIndex");
      if (kind == SK::CheckListBox) Mirror(c, "CheckedItems");
    }
  } else if (Is(p, "ItemIndex")) {
    const int64_t index = c.Integer("ItemIndex", -1);
    host_.SetSelection(h, index >= 0 ? std::vector<int>{int(index)} : std::vector<int>{});
  } else if (Is(p, "Selection") && c.Flag("MultiSelect")) {
    // Only a list that takes several items keeps them there; the others keep ItemIndex.
    host_.SetSelection(h, IndexesOf(c.Lines("Items"), c.Lines("Selection")));
  } else if (Is(p, "CheckedItems")) {
    const std::vector<std::string> items = c.Lines("Items");
    const std::vector<int> checked = IndexesOf(items, c.Lines("CheckedItems"));
    for (size_t i = 0; i < items.size(); ++i)
      host_.SetItemChecked(h, int(i), std::find(checked.begin(), checked.end(), int(i)) != checked.end());
  } else if (Is(p, "Selected") && kind == SK::TreeView) {
    // The n-th node in the order of the lines: depth first.
    int64_t wanted = c.Integer("Selected", -1);
    const std::vector<platform::TreeNode> order = NodeOrder(h);
    host_.SelectTreeNode(h, wanted >= 0 && size_t(wanted) < order.size() ? order[size_t(wanted)] : 0);
  } else if (Is(p, "Min") || Is(p, "Max") || Is(p, "MinValue") || Is(p, "MaxValue")) {
    const bool gauge = c.Kind() == ui::ClassKind::Gauge;
    host_.SetRange(h, int(c.Integer(gauge ? "MinValue" : "Min")), int(c.Integer(gauge ? "MaxValue" : "Max", 100)));
  } else if (Is(p, "Position") || Is(p, "Progress")) {
    host_.SetPosition(h, int(c.Integer(c.Kind() == ui::ClassKind::Gauge ? "Progress" : "Position")));
    if (kind == SK::UpDown) BuddyTextIntoModel(c, false);
  } else if (Is(p, "Style") && kind == SK::ProgressBar) {
    host_.SetMarquee(h, Is(c.Text("Style"), "pbstMarquee"));
  } else if (Is(p, "PictureFile") || Is(p, "Picture") || Is(p, "Image") || Is(p, "Glyph") || Is(p, "NumGlyphs") ||
             Is(p, "Bitmaps.Up")) {
    MirrorPicture(c);
  } else if (Is(p, "Color")) {
    // A sheet of glass is black where the system fills it with glass; without desktop
    // composition it shows the form beneath instead of a black hole.
    if (c.Kind() == ui::ClassKind::Glass && !machine_.Screen().DesktopCompositionEnabled())
      host_.SetBackground(h, ColourOf(model_.Form().Text("Color")));
    else if (c.TypeOf("Color") && !c.Flag("ParentColor"))
      host_.SetBackground(h, ColourOf(c.Text("Color")));
  } else if (text::StartsWithNoCase(p, "Font.") || Is(p, "ParentFont")) {
    host_.SetFont(h, FontOf(c));
    AutoSize(c);
  }
}

void DialogWindow::MirrorPicture(Component& c) {
  const Control* control = Find(c);
  if (control && control->kind == SK::Button) host_.SetPicture(control->handle, ButtonPicture(machine_, c));
  if (!control || control->kind != SK::Image) return;
  platform::Picture picture;
  const std::string file = c.Text("PictureFile");
  if (!file.empty()) {
    picture = DecodePictureFile(machine_, file);
  } else {
    for (const char* p : {"Picture", "Image"})
      if (c.TypeOf(p) && picture.Empty()) picture = DecodePictureData(machine_, c.Text(p));
  }
  host_.SetPicture(control->handle, picture);
}

// The label keeps its left edge, or its right edge or centre as it is aligned; one that
// wraps its words keeps its width, and its height follows.
void DialogWindow::AutoSize(Component& label) {
  const Control* control = Find(label);
  if (!control || control->kind != SK::Label || !label.Flag("AutoSize")) return;
  const platform::Rect was = host_.Bounds(control->handle);
  const bool wrap = label.Flag("WordWrap");
  const platform::Size needed = host_.MeasureText(control->handle, label.Text("Caption"), wrap ? was.width : 0);
  platform::Rect now = was;
  now.height = needed.height;
  if (!wrap) {
    now.width = needed.width;
    const std::string align = label.Text("Alignment");
    if (Is(align, "taRightJustify")) now.left = was.left + was.width - needed.width;
    if (Is(align, "taCenter")) now.left = was.left + (was.width - needed.width) / 2;
  }
  if (now == was) return;
  host_.SetBounds(control->handle, now);
  // The model has the new place in design pixels; the window has it already.
  const bool wasApplying = applyingUserChange_;
  applyingUserChange_ = true;
  if (now.left != was.left) label.SetInteger("Left", Unscale(now.left));
  if (now.width != was.width) label.SetInteger("Width", Unscale(now.width));
  if (now.height != was.height) label.SetInteger("Height", Unscale(now.height));
  applyingUserChange_ = wasApplying;
}

void DialogWindow::MirrorAnimation(Component& c) {
  const Control* control = Find(c);
  if (!control) return;
  // A video that does not open leaves the control empty: nothing to report.
  const std::optional<platform::CommonAnimation> common = CommonAnimationOf(c.Text("CommonAVI"));
  const std::string file = c.Text("FileName");
  bool open = false;
  if (common)
    open = host_.OpenAnimation(control->handle, *common);
  else if (!file.empty())
    open = host_.OpenAnimationFile(control->handle, file);
  if (open) host_.PlayAnimation(control->handle, c.Flag("Active"));
}

// ---- page controls --------------------------------------------------------------------

std::vector<Component*> DialogWindow::TabbedSheets(const Component& pages) const {
  std::vector<Component*> sheets;
  for (Component* c : pages.Children())
    if (c->Kind() == ui::ClassKind::TabSheet && c->Flag("TabVisible") && Find(*c)) sheets.push_back(c);
  return sheets;
}

void DialogWindow::ShowPages(Component& pages) {
  const Control* strip = Find(pages);
  if (!strip || strip->kind != SK::Tabs) return;
  const std::vector<Component*> tabbed = TabbedSheets(pages);
  std::vector<std::string> captions;
  for (Component* sheet : tabbed) captions.push_back(sheet->Text("Caption"));
  const std::vector<int> before = host_.Selection(strip->handle);
  if (host_.Items(strip->handle) != captions) {
    host_.SetItems(strip->handle, captions);
    // The tab shown stays the one it was, as far as it is still there.
    if (!before.empty() && size_t(before.front()) < captions.size()) host_.SetSelection(strip->handle, before);
    // The row of tabs decides where the pages go (a strip without tabs may have none).
    PlaceSheets(pages);
  }
  // The active sheet is shown, also one whose tab is hidden; without one, the sheet of
  // the tab the strip shows.
  Component* active = model_.Find(pages.Text("ActivePage"));
  if (active && (active->Parent() != &pages || !Find(*active))) active = nullptr;
  if (active) {
    auto at = std::find(tabbed.begin(), tabbed.end(), active);
    if (at != tabbed.end()) host_.SetSelection(strip->handle, {int(at - tabbed.begin())});
  } else {
    const std::vector<int> shown = host_.Selection(strip->handle);
    if (!shown.empty() && size_t(shown.front()) < tabbed.size()) active = tabbed[size_t(shown.front())];
  }
  for (Component* c : pages.Children())
    if (const Control* sheet = c->Kind() == ui::ClassKind::TabSheet ? Find(*c) : nullptr)
      host_.SetVisible(sheet->handle, c == active);
}

void DialogWindow::PlaceSheets(Component& pages) {
  const Control* strip = Find(pages);
  if (!strip) return;
  const platform::Rect area = host_.TabPageArea(strip->handle);
  for (Component* c : pages.Children())
    if (const Control* sheet = c->Kind() == ui::ClassKind::TabSheet ? Find(*c) : nullptr)
      host_.SetBounds(sheet->handle, area);
}

// ---- up-downs -------------------------------------------------------------------------

Component* DialogWindow::BuddyOf(const Component& upDown) const {
  const std::string name = upDown.Text("Associate");
  Component* buddy = name.empty() ? nullptr : model_.Find(name);
  const Control* control = buddy ? Find(*buddy) : nullptr;
  return control && control->kind == SK::Edit ? buddy : nullptr;
}

void DialogWindow::LinkBuddy(Component& upDown) {
  const Control* control = Find(upDown);
  if (!control) return;
  Component* buddy = BuddyOf(upDown);
  host_.SetBuddy(control->handle, buddy ? ControlOf(*buddy) : 0);
  if (!buddy) return;
  // The up-down's position wins: its edit shows it.
  host_.SetPosition(control->handle, int(upDown.Integer("Position")));
  BuddyTextIntoModel(upDown, false);
}

// The edit shows the position the up-down has now; by the user, the edit's own change
// event follows (where the system has not reported the edit's change already).
void DialogWindow::BuddyTextIntoModel(Component& upDown, bool byUser) {
  Component* buddy = BuddyOf(upDown);
  if (!buddy) return;
  const std::string shown = host_.Text(ControlOf(*buddy));
  if (buddy->Text("Text") == shown) return;
  buddy->Set("Text", shown);
  if (byUser) binding_.Event(*buddy, "OnChange");
}

// What is typed into an edit is the position of the up-downs that step it.
void DialogWindow::PositionsFromBuddy(Component& edit) {
  for (Component* c : model_.Controls()) {
    if (c->Kind() != ui::ClassKind::UpDown || BuddyOf(*c) != &edit) continue;
    const WindowHandle h = ControlOf(*c);
    if (h) c->SetInteger("Position", host_.Position(h));
  }
}

// ---- glass ----------------------------------------------------------------------------

void DialogWindow::ApplyGlass() {
  const platform::GlassFrame was = glass_;
  glass_ = GlassFrameOf(model_.Form(), [this](int64_t pixels) { return Scale(pixels); });
  glassStandIn_ = false;
  if (!glass_.enabled) {
    if (!was.enabled) return;
    host_.SetGlassFrame(window_, glass_);
    host_.SetCaptionHidden(window_, false);
    host_.SetClientFills(window_, {});
    return;
  }
  const bool themes = machine_.Screen().VisualThemesActive();
  if (themes) host_.SetCaptionHidden(window_, GlassHidesCaption(glass_));
  if (host_.SetGlassFrame(window_, glass_)) {
    host_.SetClientFills(window_, {});
    return;
  }
  glassStandIn_ = true;
  PaintGlassStandIn();
}

void DialogWindow::PaintGlassStandIn() {
  const platform::OsVersion v = machine_.Os().Version();
  const bool modern = v.IsNtFamily() && v.major >= 6 && machine_.Screen().VisualThemesActive();
  GlassStandIn look;
  look.paintMargins = modern;
  look.themed = modern;
  look.windowActive = windowActive_;
  // Where the line under the glass is grey, a white form is the button face.
  if (!modern && glass_.top > 0 && ColourOf(model_.Form().Text("Color")) == 0xFFFFFF)
    host_.SetBackground(window_, ColourOf("clBtnFace"));
  host_.SetClientFills(window_, GlassFills(glass_, clientWidth_, clientHeight_, look));
}

// ---- the user's doing into the model ------------------------------------------------

void DialogWindow::SyncRadios(Component& clicked) {
  for (Component* c : model_.Controls())
    if (c->Kind() == ui::ClassKind::RadioButton && c->Parent() == clicked.Parent())
      if (const Control* control = Find(*c)) c->SetFlag("Checked", host_.IsChecked(control->handle));
}

void DialogWindow::OnEvent(const platform::WindowEvent& event) {
  using E = platform::WindowEventKind;
  if (event.kind == E::Activated && event.control == 0) {
    // Painted glass takes the caption's colour of an active or inactive window.
    windowActive_ = event.item != 0;
    if (glassStandIn_) PaintGlassStandIn();
    return;
  }
  Component* c = ComponentOf(event.control);
  if (!c) return;
  const Control& control = *Find(*c);
  const WindowHandle h = control.handle;
  std::string handlerEvent;
  platform::TreeNode popupNode = 0;
  int popupX = 0, popupY = 0;
  applyingUserChange_ = true;
  switch (event.kind) {
    case E::Click:
      if (control.kind == SK::CheckBox) c->SetFlag("Checked", host_.IsChecked(h));
      if (control.kind == SK::RadioButton) SyncRadios(*c);
      handlerEvent = c->Kind() == ui::ClassKind::Shape ? "OnMouseUp" : "OnClick";
      break;
    case E::Change:
      if (control.kind == SK::UpDown) {
        // The arrows moved the position (the event has it), and the edit shows it.
        c->SetInteger("Position", event.item);
        applyingUserChange_ = false;
        // The edit's handler may change other controls: the window follows from here on.
        BuddyTextIntoModel(*c, true);
        binding_.Event(*c, "OnChanging");
        binding_.Event(*c, "OnClick");
        return;
      }
      if (control.kind == SK::TrackBar) {
        c->SetInteger("Position", host_.Position(h));
      } else if (control.kind == SK::Memo || control.kind == SK::RichText) {
        c->Set("Lines", host_.Text(h));
      } else {
        c->Set("Text", host_.Text(h));
        if (control.kind == SK::Edit) PositionsFromBuddy(*c);
      }
      handlerEvent = "OnChange";
      break;
    case E::Select: {
      if (control.kind == SK::Tabs) {
        // The user turned to another page.
        const std::vector<int> shown = host_.Selection(h);
        const std::vector<Component*> tabbed = TabbedSheets(*c);
        if (!shown.empty() && size_t(shown.front()) < tabbed.size()) c->Set("ActivePage", tabbed[size_t(shown.front())]->Name());
        ShowPages(*c);
        handlerEvent = "OnChange";
        break;
      }
      int line = -1;
      if (control.kind == SK::TreeView) {
        // The selected node's place among the lines.
        const std::vector<platform::TreeNode> order = NodeOrder(h);
        auto at = std::find(order.begin(), order.end(), host_.SelectedTreeNode(h));
        line = at == order.end() ? -1 : int(at - order.begin());
        c->SetInteger("Selected", line);
      } else {
        const std::vector<int> selection = host_.Selection(h);
        line = selection.empty() ? -1 : selection.front();
        c->SetInteger("ItemIndex", line);
        if (c->TypeOf("Selection")) {
          std::vector<std::string> items = c->Lines("Items"), chosen;
          for (int i : selection)
            if (size_t(i) < items.size()) chosen.push_back(items[size_t(i)]);
          c->SetLines("Selection", chosen);
        }
      }
      // A folder view's choice is in the model, and its linked views follow, before any
      // handler runs.
      folderViews_.Chose(*c, line);
      const bool combo = control.kind == SK::ComboBox || control.kind == SK::DropDownList;
      if (combo) {
        c->Set("Text", host_.Text(h));
        binding_.Event(*c, "OnChange");
      }
      const bool clicks = c->Kind() == ui::ClassKind::ListBox || c->Kind() == ui::ClassKind::CheckListBox || combo;
      handlerEvent = clicks ? "OnClick" : "OnChange";
      break;
    }
    case E::ItemCheck: {
      std::vector<std::string> items = c->Lines("Items"), checked;
      for (size_t i = 0; i < items.size(); ++i)
        if (host_.IsItemChecked(h, int(i))) checked.push_back(items[i]);
      c->SetLines("CheckedItems", checked);
      handlerEvent = "OnClickCheck";
      break;
    }
    case E::MouseUp:
      // A click on the picture of the selected feature opens the feature menu there.
      if (c->Flag("FeatureTree") && event.hit == platform::TreeHit::Icon && event.node &&
          event.node == host_.SelectedTreeNode(h))
        popupNode = event.node, popupX = event.x, popupY = event.y;
      handlerEvent = "OnMouseUp";
      break;
    case E::KeyUp:
      // So does the context-menu key, at the lower right corner of the selected node.
      if (c->Flag("FeatureTree") && event.key == kContextMenuKey && host_.SelectedTreeNode(h)) {
        popupNode = host_.SelectedTreeNode(h);
        const platform::Rect r = host_.TreeNodeBounds(h, popupNode);
        popupX = r.left + r.width, popupY = r.top + r.height;
      }
      handlerEvent = "OnKeyUp";
      break;
    case E::Scroll: {
      const platform::ScrollState s = host_.VerticalScroll(h);
      applyingUserChange_ = false;
      // The bottom is in sight once what is left below the page is no longer than it.
      if (!s.bar || s.max - s.position <= s.page) binding_.ScrolledToEnd(*c);
      return;
    }
    case E::Link: handlerEvent = "OnHotSpotClick"; break;
    default: break;
  }
  applyingUserChange_ = false;
  if (popupNode) FeaturePopup(*c, h, popupNode, popupX, popupY);
  if (!handlerEvent.empty()) binding_.Event(*c, handlerEvent, event.key);
}

std::vector<platform::TreeNode> DialogWindow::NodeOrder(platform::WindowHandle h) {
  std::vector<platform::TreeNode> order;
  std::function<void(platform::TreeNode)> walk = [&](platform::TreeNode parent) {
    for (platform::TreeNode n : host_.TreeChildren(h, parent)) {
      order.push_back(n);
      walk(n);
    }
  };
  walk(0);
  return order;
}

void DialogWindow::FeaturePopup(Component& tree, platform::WindowHandle h, platform::TreeNode node, int x, int y) {
  const std::vector<platform::TreeNode> order = NodeOrder(h);
  const auto at = std::find(order.begin(), order.end(), node);
  if (at == order.end()) return;
  const size_t index = size_t(at - order.begin());
  if (!binding_.MayChangeFeature(tree, index)) return;
  using Action = script::FeatureModel::FeatureAction;
  struct Entry {
    const char* caption;
    bool installed;
    Action action;
  };
  static const Entry kEntries[] = {
      {"&Entire feature will be installed on local hard drive", true, Action::InstallWithSubFeatures},
      {"Will be &installed on local hard drive", true, Action::InstallOnly},
      {"Entire feature will be &unavailable", false, Action::NotWithSubFeatures},
      {"Do &Not Install Component or Sub Components", false, Action::NotWithSubFeatures},
      {"Do Not Install Component &Only", false, Action::NotOnly},
  };
  std::vector<platform::MenuItem> items;
  for (size_t i = 0; i < std::size(kEntries); ++i)
    items.push_back({int(i) + 1, kEntries[i].caption, true, false, FeaturePicture(kEntries[i].installed)});
  const int chosen = host_.ShowPopupMenu(h, x, y, items);
  if (chosen >= 1 && size_t(chosen) <= std::size(kEntries))
    binding_.FeatureAction(tree, index, kEntries[size_t(chosen) - 1].action);
}

}  // namespace qv::ui
