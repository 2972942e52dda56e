/*
 * Builds the property tables for every dialog control class from shared groups of property
 * definitions, and hands them out through lookups. Join merges groups in order, and a later
 * definition of a name replaces the earlier one where it stood. Visual and Windowed put the common
 * control, window and font groups in front of a class's own groups. BuildClasses lists the 44
 * registered classes once, and Classes keeps that list in a function-local static, so every
 * pointer and reference the lookups return stays valid for the program's life. The form and the
 * designer component are built apart from the registered list.
 */
#include "ui/control_classes.h"

#include <algorithm>

#include "common/text.h"

namespace qv::ui {
namespace {

using P = PropertyInfo;
using T = PropertyType;
using Props = std::vector<PropertyInfo>;

// The parts in order; a property a later part names again takes that part's type and
// default (a track bar's Max is 10, not the 100 of the range it shares).
Props Join(std::initializer_list<const Props*> parts) {
  // The result keeps first-seen order: a name stays in the slot where it first appeared, even when
  // a later part redefines it.
  Props all;
  for (const Props* part : parts)
    for (const PropertyInfo& p : *part) {
      // Names compare exactly here, letter case included, unlike ControlClass::Find, and the scan
      // is linear over what has been gathered so far. Example: Windowed({&kRange, &trackBar})
      // first adds Max with default 100, then trackBar's Max overwrites that entry with 10 in its
      // old place.
      auto same = std::find_if(all.begin(), all.end(), [&](const PropertyInfo& q) { return q.name == p.name; });
      if (same != all.end())
        *same = p;
      else
        all.push_back(p);
    }
  return all;
}

// Every control: place, size, state and the three binding properties.
const Props kControl = {
    {"Left", T::Integer, "0"},
    {"Top", T::Integer, "0"},
    {"Width", T::Integer, "0"},
    {"Height", T::Integer, "0"},
    {"Enabled", T::Boolean, "True"},
    {"Visible", T::Boolean, "True"},
    {"Hint", T::Text, ""},
    {"Tag", T::Integer, "0"},
    {"ShowHint", T::Boolean, "False"},
    {"ParentShowHint", T::Boolean, "True"},
    {"Align", T::Enum, "alNone"},
    {"Anchors", T::Set, "akLeft,akTop"},
    {"Cursor", T::Enum, "crDefault"},
    {"HelpContext", T::Integer, "0"},
    {"PopupMenu", T::Reference, ""},
    {"BiDiMode", T::Enum, "bdLeftToRight"},
    {"ParentBiDiMode", T::Boolean, "True"},
    {"DragMode", T::Enum, "dmManual"},
    {"OnClick", T::Event, ""},
    {"OnDblClick", T::Event, ""},
    {"OnMouseDown", T::Event, ""},
    {"OnMouseUp", T::Event, ""},
    {"OnMouseMove", T::Event, ""},
};

// A control with a window of its own.
const Props kWindowed = {
    {"TabOrder", T::Integer, "-1"},
    {"TabStop", T::Boolean, "False"},
    {"Ctl3D", T::Boolean, "True"},
    {"ParentCtl3D", T::Boolean, "True"},
    {"DoubleBuffered", T::Boolean, "False"},
    {"ParentDoubleBuffered", T::Boolean, "True"},
    {"OnEnter", T::Event, ""},
    {"OnExit", T::Event, ""},
    {"OnKeyDown", T::Event, ""},
    {"OnKeyPress", T::Event, ""},
    {"OnKeyUp", T::Event, ""},
};

// The font's sub-properties use dotted names. ParentFont defaults to True here, and FormClass
// changes that to False for the form alone.
const Props kFont = {
    {"Font.Charset", T::Enum, "DEFAULT_CHARSET"},
    {"Font.Color", T::Color, "clWindowText"},
    {"Font.Height", T::Integer, "-11"},
    {"Font.Name", T::Text, "Tahoma"},
    {"Font.Style", T::Set, ""},
    {"Font.Pitch", T::Enum, "fpDefault"},
    {"ParentFont", T::Boolean, "True"},
};

// Both colour groups define Color and ParentColor, so each class below lists only one of them.
// kWindowColor gives edit-like controls the window colour and does not follow the parent's.
const Props kColor = {{"Color", T::Color, "clBtnFace"}, {"ParentColor", T::Boolean, "True"}};
const Props kWindowColor = {{"Color", T::Color, "clWindow"}, {"ParentColor", T::Boolean, "False"}};
const Props kCaption = {{"Caption", T::Text, ""}};
const Props kAlignment = {{"Alignment", T::Enum, "taLeftJustify"}};
// Also joined as listEvents after the list groups of combo, file and directory controls, whose
// other groups carry no OnChange of their own.
const Props kChange = {{"OnChange", T::Event, ""}};

// Shared by TEdit and TMaskEdit. AutoSize defaults to True here but to False in kPicture.
const Props kTextBox = {
    {"Text", T::Text, ""},
    {"MaxLength", T::Integer, "0"},
    {"ReadOnly", T::Boolean, "False"},
    {"PasswordChar", T::Text, ""},
    {"CharCase", T::Enum, "ecNormal"},
    {"AutoSelect", T::Boolean, "True"},
    {"AutoSize", T::Boolean, "True"},
    {"BorderStyle", T::Enum, "bsSingle"},
    {"HideSelection", T::Boolean, "True"},
    {"OnChange", T::Event, ""},
};

// Shared by TMemo and TRichEdit. Their text is a string list in Lines, not a single Text.
const Props kMemoBox = {
    {"Lines", T::Lines, ""},
    {"MaxLength", T::Integer, "0"},
    {"ReadOnly", T::Boolean, "False"},
    {"ScrollBars", T::Enum, "ssNone"},
    {"WordWrap", T::Boolean, "True"},
    {"WantReturns", T::Boolean, "True"},
    {"WantTabs", T::Boolean, "False"},
    {"BorderStyle", T::Enum, "bsSingle"},
    {"HideSelection", T::Boolean, "True"},
    {"OnChange", T::Event, ""},
};

// Joined by TButton and TBitBtn. The aero button classes carry Default and Cancel in their own
// group instead.
const Props kButtonBase = {
    {"Default", T::Boolean, "False"},
    {"Cancel", T::Boolean, "False"},
    {"ModalResult", T::Integer, "0"},
    {"WordWrap", T::Boolean, "False"},
};

// NumGlyphs tells FirstGlyph how many images lie side by side in Glyph, and Layout is what
// ButtonOptions reads.
const Props kGlyph = {
    {"Glyph", T::Data, ""},
    {"NumGlyphs", T::Integer, "1"},
    {"Layout", T::Enum, "blGlyphLeft"},
    {"Margin", T::Integer, "-1"},
    {"Spacing", T::Integer, "4"},
};

// Joined into list boxes, combo boxes, check lists and file and directory lists. Its Style
// lbStandard is replaced by csDropDown for TComboBox, because comboBox is joined after this group.
const Props kListItems = {
    {"Items", T::Lines, ""},
    {"ItemIndex", T::Integer, "-1"},
    {"Sorted", T::Boolean, "False"},
    {"MultiSelect", T::Boolean, "False"},
    {"ExtendedSelect", T::Boolean, "True"},
    {"Columns", T::Integer, "0"},
    {"IntegralHeight", T::Boolean, "False"},
    {"ItemHeight", T::Integer, "13"},
    {"Style", T::Enum, "lbStandard"},
    // The selected items of a list that allows several (run time).
    {"Selection", T::Lines, ""},
};

// Picture holds the image as data, and PictureFile names a file instead.
const Props kPicture = {
    {"Picture", T::Data, ""},
    {"PictureFile", T::Text, ""},
    {"Stretch", T::Boolean, "False"},
    {"Proportional", T::Boolean, "False"},
    {"Center", T::Boolean, "False"},
    {"Transparent", T::Boolean, "False"},
    {"AutoSize", T::Boolean, "False"},
};

// Shared by track bars, progress bars and up-downs. Only the track bar's own group redefines Max,
// so progress bars and up-downs keep 100.
const Props kRange = {
    {"Min", T::Integer, "0"},
    {"Max", T::Integer, "100"},
    {"Position", T::Integer, "0"},
};

// Taken by the shell tree, list and combo; the shell list adds its own folder event on top.
const Props kFolderView = {{"Path", T::Text, ""}, {"OnChange", T::Event, ""}};

// Table of a control without a window: the control and font groups, then each own group in the
// order given, so a later group overrides an earlier one's defaults. Each pass joins the list
// gathered so far with the next group into a new list.
Props Visual(std::initializer_list<const Props*> own) {
  Props p = Join({&kControl, &kFont});
  for (const Props* o : own) p = Join({&p, o});
  return p;
}
// Same as Visual, with the window group (tab order, focus and key events) placed between the
// control and font groups.
Props Windowed(std::initializer_list<const Props*> own) {
  Props p = Join({&kControl, &kWindowed, &kFont});
  for (const Props* o : own) p = Join({&p, o});
  return p;
}

// Adds the classes in registration order, which RegisteredClassNames repeats exactly. The groups
// below are locals, but the PropertyInfo copies in each finished table hold string_views onto
// string literals, so the tables do not depend on these locals after the call.
std::vector<ControlClass> BuildClasses() {
  using K = ClassKind;
  // Also joined by TGlowLabel, which adds glow after it.
  const Props label = {{"AutoSize", T::Boolean, "True"},     {"Layout", T::Enum, "tlTop"},
                       {"ShowAccelChar", T::Boolean, "True"}, {"Transparent", T::Boolean, "False"},
                       {"WordWrap", T::Boolean, "False"},     {"FocusControl", T::Reference, ""}};
  const Props glow = {{"GlowSize", T::Integer, "0"}};
  // Shared by TRzCheckBox and TRzRadioButton, whose tables come out identical; only the name and
  // kind differ.
  const Props checkable = {{"Checked", T::Boolean, "False"}, {"State", T::Enum, "cbUnchecked"},
                           {"AllowGrayed", T::Boolean, "False"}, {"WordWrap", T::Boolean, "False"}};
  // Joined after kListItems, so Style here replaces lbStandard in its slot; Text and the rest are
  // new entries.
  const Props comboBox = {{"Text", T::Text, ""},         {"Style", T::Enum, "csDropDown"},
                          {"DropDownCount", T::Integer, "8"}, {"MaxLength", T::Integer, "0"},
                          {"CharCase", T::Enum, "ecNormal"}, {"AutoComplete", T::Boolean, "True"}};
  // TPanel does not join kAlignment, so Alignment enters here as a new property with taCenter.
  const Props panel = {{"Alignment", T::Enum, "taCenter"},  {"BevelInner", T::Enum, "bvNone"},
                       {"BevelOuter", T::Enum, "bvRaised"}, {"BevelWidth", T::Integer, "1"},
                       {"BorderWidth", T::Integer, "0"},    {"BorderStyle", T::Enum, "bsNone"},
                       {"ParentBackground", T::Boolean, "True"}, {"ShowCaption", T::Boolean, "True"},
                       {"FullRepaint", T::Boolean, "True"}};
  const Props bitBtn = {{"Kind", T::Enum, "bkCustom"}};
  const Props speedButton = {{"Flat", T::Boolean, "False"},      {"GroupIndex", T::Integer, "0"},
                             {"Down", T::Boolean, "False"},      {"AllowAllUp", T::Boolean, "False"},
                             {"Transparent", T::Boolean, "True"}};
  const Props maskEdit = {{"EditMask", T::Text, ""}};
  // These are the names ShapeOf reads. A Pen.Width of 1 matches ShapeOf's fallback.
  const Props shape = {{"Shape", T::Enum, "stRectangle"}, {"Brush.Color", T::Color, "clWhite"},
                       {"Brush.Style", T::Enum, "bsSolid"}, {"Pen.Color", T::Color, "clBlack"},
                       {"Pen.Width", T::Integer, "1"},    {"Pen.Style", T::Enum, "psSolid"}};
  // Read by BevelOf. The default bsBox matches the Box that BevelOf falls back to.
  const Props bevel = {{"Shape", T::Enum, "bsBox"}, {"Style", T::Enum, "bsLowered"}};
  const Props staticText = {{"AutoSize", T::Boolean, "True"},    {"BorderStyle", T::Enum, "sbsNone"},
                            {"Transparent", T::Boolean, "True"}, {"ShowAccelChar", T::Boolean, "True"}};
  const Props gauge = {{"Kind", T::Enum, "gkHorizontalBar"},   {"MinValue", T::Integer, "0"},
                       {"MaxValue", T::Integer, "100"},        {"Progress", T::Integer, "0"},
                       {"ShowText", T::Boolean, "True"},       {"ForeColor", T::Color, "clBlack"},
                       {"BackColor", T::Color, "clWhite"},     {"BorderStyle", T::Enum, "bsSingle"}};
  const Props pageControl = {{"ActivePage", T::Reference, ""}, {"TabPosition", T::Enum, "tpTop"},
                             {"Style", T::Enum, "tsTabs"},     {"MultiLine", T::Boolean, "False"},
                             {"TabHeight", T::Integer, "0"},   {"TabWidth", T::Integer, "0"},
                             {"HotTrack", T::Boolean, "False"}};
  const Props tabSheet = {{"PageIndex", T::Integer, "-1"}, {"TabVisible", T::Boolean, "True"},
                          {"ImageIndex", T::Integer, "-1"}};
  const Props richEdit = {{"PlainText", T::Boolean, "False"}, {"HideScrollBars", T::Boolean, "True"}};
  // Joined after kRange: Max becomes 10 in kRange's slot, while Min and Position keep kRange's
  // defaults.
  const Props trackBar = {{"Max", T::Integer, "10"},          {"Frequency", T::Integer, "1"},
                          {"Orientation", T::Enum, "trHorizontal"}, {"TickMarks", T::Enum, "tmBottomRight"},
                          {"TickStyle", T::Enum, "tsAuto"},   {"LineSize", T::Integer, "1"},
                          {"PageSize", T::Integer, "2"},      {"SelStart", T::Integer, "0"},
                          {"SelEnd", T::Integer, "0"},        {"SliderVisible", T::Boolean, "True"},
                          {"ThumbLength", T::Integer, "20"},  {"OnChange", T::Event, ""}};
  const Props progressBar = {{"Smooth", T::Boolean, "False"},        {"Step", T::Integer, "10"},
                             {"Orientation", T::Enum, "pbHorizontal"}, {"Style", T::Enum, "pbstNormal"},
                             {"MarqueeInterval", T::Integer, "10"},  {"State", T::Enum, "pbsNormal"},
                             {"BarColor", T::Color, "clDefault"},    {"BackgroundColor", T::Color, "clDefault"}};
  const Props upDown = {{"Associate", T::Reference, ""},    {"Increment", T::Integer, "1"},
                        {"Orientation", T::Enum, "udVertical"}, {"AlignButton", T::Enum, "udRight"},
                        {"ArrowKeys", T::Boolean, "True"},  {"Thousands", T::Boolean, "True"},
                        {"Wrap", T::Boolean, "False"},      {"OnChanging", T::Event, ""}};
  // CommonAVI is the name CommonAnimationOf maps; aviNone maps to nothing there.
  const Props animate = {{"Active", T::Boolean, "False"},  {"CommonAVI", T::Enum, "aviNone"},
                         {"FileName", T::Text, ""},        {"Center", T::Boolean, "True"},
                         {"Transparent", T::Boolean, "True"}, {"Repetitions", T::Integer, "0"},
                         {"StartFrame", T::Integer, "1"},  {"StopFrame", T::Integer, "0"},
                         {"Timers", T::Boolean, "False"}};
  const Props checkList = {{"AllowGrayed", T::Boolean, "False"}, {"Flat", T::Boolean, "True"},
                           {"OnClickCheck", T::Event, ""},        {"CheckedItems", T::Lines, ""}};
  // Items: one line a node, its depth in leading tabs; Selected: the line of the selected
  // node, -1 for none (run time). FeatureTree marks the tree that shows the features, and
  // ImageIndexes gives each of its nodes its picture (run time).
  const Props treeView = {{"Items", T::Lines, ""},           {"Selected", T::Integer, "-1"},
                          {"FeatureTree", T::Boolean, "False"}, {"ImageIndexes", T::Lines, ""},
                          {"ReadOnly", T::Boolean, "False"},
                          {"ShowButtons", T::Boolean, "True"}, {"ShowLines", T::Boolean, "True"},
                          {"ShowRoot", T::Boolean, "True"},  {"HideSelection", T::Boolean, "True"},
                          {"AutoExpand", T::Boolean, "False"}, {"RowSelect", T::Boolean, "False"},
                          {"Indent", T::Integer, "19"},      {"SortType", T::Enum, "stNone"},
                          {"Images", T::Reference, ""},      {"StateImages", T::Reference, ""},
                          {"OnChange", T::Event, ""}};
  const Props html = {{"DefFontName", T::Text, "Times New Roman"}, {"DefFontSize", T::Integer, "12"},
                      {"DefFontColor", T::Color, "clBtnText"},     {"DefBackground", T::Color, "clBtnFace"},
                      {"DefHotSpotColor", T::Color, "clBlue"},     {"BorderStyle", T::Enum, "htFocused"},
                      {"ScrollBars", T::Enum, "ssBoth"},           {"OnHotSpotClick", T::Event, ""},
                      {"OnMetaRefresh", T::Event, ""},        {"Document", T::Text, ""},
                      {"Text", T::Text, ""}};
  const Props fileList = {{"Mask", T::Text, "*.*"},             {"FileType", T::Set, "ftNormal"},
                          {"ShowGlyphs", T::Boolean, "False"},  {"FileEdit", T::Reference, ""},
                          {"FileName", T::Text, ""},            {"Directory", T::Text, ""}};
  const Props directoryList = {{"DirLabel", T::Reference, ""}, {"FileList", T::Reference, ""},
                               {"Directory", T::Text, ""}};
  const Props driveCombo = {{"DirList", T::Reference, ""}, {"TextCase", T::Enum, "tcLowerCase"},
                            {"Drive", T::Text, ""}};
  // The default pairs a description with its pattern, separated by a bar.
  const Props filterCombo = {{"Filter", T::Text, "All files (*.*)|*.*"}, {"FileList", T::Reference, ""}};
  const Props flash = {{"Movie", T::Text, ""}, {"Text", T::Text, ""}};
  const Props shellList = {{"OnFolderChanged", T::Event, ""}};
  const Props formShape = {{"Picture", T::Data, ""}, {"PictureFile", T::Text, ""}, {"Transparent", T::Boolean, "True"}};
  const Props bmpButton = {{"Bitmaps.Up", T::Data, ""},       {"Bitmaps.Down", T::Data, ""},
                           {"Bitmaps.Disabled", T::Data, ""}, {"Bitmaps.Hot", T::Data, ""},
                           {"Down", T::Boolean, "False"},     {"GroupIndex", T::Integer, "0"}};
  // TVistaGlass joins no colour group, so Color comes only from here, with clBlack.
  const Props glass = {{"Color", T::Color, "clBlack"}};
  const Props aeroImage = {{"Image", T::Data, ""}, {"PictureFile", T::Text, ""}, {"Stretch", T::Boolean, "False"}};
  // Shared by TAeroButton, TAeroBackButton and TAeroPngButton, which get identical tables.
  const Props aeroButton = {{"Image", T::Data, ""},        {"ImagePressed", T::Data, ""},
                            {"ImageHot", T::Data, ""},     {"ImageDisabled", T::Data, ""},
                            {"Default", T::Boolean, "False"}, {"Cancel", T::Boolean, "False"}};

  // A copy of kChange, joined last for list-like classes to give them OnChange.
  const Props listEvents = kChange;
  std::vector<ControlClass> c;
  // Each entry takes its name, kind, windowed flag and finished table. In every call below the
  // flag is true exactly when the table came from Windowed.
  auto add = [&](std::string_view name, K kind, bool windowed, Props props) {
    c.push_back({name, kind, windowed, std::move(props)});
  };
  // Several classes share a kind and differ only in their tables: TButton, TBitBtn, TSpeedButton
  // and the aero and bitmap buttons are all Button, and TImage, TRzFormShape and TAeroPngImage are
  // all Image.
  add("TLabel", K::Label, false, Visual({&kColor, &kCaption, &kAlignment, &label}));
  add("TEdit", K::Edit, true, Windowed({&kWindowColor, &kTextBox}));
  add("TMemo", K::Memo, true, Windowed({&kWindowColor, &kAlignment, &kMemoBox}));
  add("TButton", K::Button, true, Windowed({&kCaption, &kButtonBase}));
  add("TRzCheckBox", K::CheckBox, true, Windowed({&kColor, &kCaption, &kAlignment, &checkable}));
  add("TRzRadioButton", K::RadioButton, true, Windowed({&kColor, &kCaption, &kAlignment, &checkable}));
  add("TListBox", K::ListBox, true, Windowed({&kWindowColor, &kListItems}));
  add("TComboBox", K::ComboBox, true, Windowed({&kWindowColor, &kListItems, &comboBox, &listEvents}));
  add("TGroupBox", K::GroupBox, true, Windowed({&kColor, &kCaption}));
  add("TPanel", K::Panel, true, Windowed({&kColor, &kCaption, &panel}));
  add("TBitBtn", K::Button, true, Windowed({&kCaption, &kButtonBase, &kGlyph, &bitBtn}));
  add("TSpeedButton", K::Button, false, Visual({&kCaption, &kGlyph, &speedButton}));
  add("TMaskEdit", K::MaskEdit, true, Windowed({&kWindowColor, &kTextBox, &maskEdit}));
  add("TImage", K::Image, false, Visual({&kPicture}));
  add("TShape", K::Shape, false, Visual({&shape}));
  add("TBevel", K::Bevel, false, Visual({&bevel}));
  add("TStaticText", K::StaticText, true, Windowed({&kColor, &kCaption, &kAlignment, &staticText}));
  add("TGauge", K::Gauge, false, Visual({&kColor, &gauge}));
  add("TPageControl", K::PageControl, true, Windowed({&pageControl, &kChange}));
  add("TTabSheet", K::TabSheet, true, Windowed({&kColor, &kCaption, &tabSheet}));
  // richEdit comes after kMemoBox, so the rich edit has the whole memo table plus PlainText and
  // HideScrollBars.
  add("TRichEdit", K::RichEdit, true, Windowed({&kWindowColor, &kAlignment, &kMemoBox, &richEdit}));
  add("TTrackBar", K::TrackBar, true, Windowed({&kRange, &trackBar}));
  add("TProgressBar", K::ProgressBar, true, Windowed({&kRange, &progressBar}));
  add("TUpDown", K::UpDown, true, Windowed({&kRange, &upDown}));
  add("TAnimate", K::Animate, true, Windowed({&kColor, &animate}));
  add("TCheckListBox", K::CheckListBox, true, Windowed({&kWindowColor, &kListItems, &checkList}));
  add("TTreeView", K::TreeView, true, Windowed({&kWindowColor, &treeView}));
  add("THTMLViewer", K::HtmlViewer, true, Windowed({&html}));
  add("TFileListBox", K::FileListBox, true, Windowed({&kWindowColor, &kListItems, &fileList, &listEvents}));
  add("TDirectoryListBox", K::DirectoryListBox, true,
      Windowed({&kWindowColor, &kListItems, &directoryList, &listEvents}));
  add("TDriveComboBox", K::DriveComboBox, true, Windowed({&kWindowColor, &driveCombo, &listEvents}));
  add("TFilterComboBox", K::FilterComboBox, true, Windowed({&kWindowColor, &filterCombo, &listEvents}));
  add("TPTShellTree", K::ShellTree, true, Windowed({&kWindowColor, &kFolderView}));
  add("TPTShellList", K::ShellList, true, Windowed({&kWindowColor, &kFolderView, &shellList}));
  add("TPTShellCombo", K::ShellCombo, true, Windowed({&kWindowColor, &kFolderView}));
  add("TFlashFrame", K::FlashFrame, true, Windowed({&kColor, &flash}));
  add("TRzFormShape", K::Image, false, Visual({&formShape}));
  add("TRzBmpButton", K::Button, true, Windowed({&kColor, &kCaption, &bmpButton}));
  add("TVistaGlass", K::Glass, true, Windowed({&glass}));
  add("TGlowLabel", K::GlowLabel, false, Visual({&kColor, &kCaption, &kAlignment, &label, &glow}));
  add("TAeroButton", K::Button, true, Windowed({&kCaption, &aeroButton}));
  add("TAeroPngImage", K::Image, false, Visual({&aeroImage}));
  add("TAeroBackButton", K::Button, true, Windowed({&kCaption, &aeroButton}));
  add("TAeroPngButton", K::Button, true, Windowed({&kCaption, &aeroButton}));
  return c;
}

// Built on the first call and kept for the program's life; C++ runs the initialization of this
// static once, even when first calls happen at the same time.
const std::vector<ControlClass>& Classes() {
  static const std::vector<ControlClass> classes = BuildClasses();
  return classes;
}

}  // namespace

// Linear, case-insensitive scan in table order. If two names differ only in letter case, the first
// wins, since Join merged only exact matches.
const PropertyInfo* ControlClass::Find(std::string_view property) const {
  for (const auto& p : properties)
    if (text::EqualsNoCase(p.name, property)) return &p;
  return nullptr;
}

// Views onto the class-name literals in BuildClasses order, gathered once on first use.
const std::vector<std::string_view>& RegisteredClassNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> n;
    for (const auto& c : Classes()) n.push_back(c.name);
    return n;
  }();
  return names;
}

// Case-insensitive linear search of the registered table. The first match wins, and an unknown
// name gives null.
const ControlClass* FindControlClass(std::string_view name) {
  for (const auto& c : Classes())
    if (text::EqualsNoCase(c.name, name)) return &c;
  return nullptr;
}

// Joins only the control and font groups with the form's own, without the window group, so the
// form lacks TabOrder and the key events even though it is marked windowed. It is built once, on
// first call.
const ControlClass& FormClass() {
  static const ControlClass form = [] {
    const Props own = {{"Caption", T::Text, ""},
                       {"ClientWidth", T::Integer, "0"},
                       {"ClientHeight", T::Integer, "0"},
                       {"Color", T::Color, "clBtnFace"},
                       {"BorderStyle", T::Enum, "bsSizeable"},
                       {"BorderIcons", T::Set, "biSystemMenu,biMinimize,biMaximize"},
                       {"Position", T::Enum, "poDefaultPosOnly"},
                       {"PixelsPerInch", T::Integer, "96"},
                       {"TextHeight", T::Integer, "13"},
                       {"Scaled", T::Boolean, "True"},
                       {"KeyPreview", T::Boolean, "False"},
                       {"ActiveControl", T::Reference, ""},
                       {"GlassFrame.Enabled", T::Boolean, "False"},
                       {"GlassFrame.Left", T::Integer, "0"},
                       {"GlassFrame.Top", T::Integer, "0"},
                       {"GlassFrame.Right", T::Integer, "0"},
                       {"GlassFrame.Bottom", T::Integer, "0"},
                       {"GlassFrame.SheetOfGlass", T::Boolean, "False"},
                       {"OldCreateOrder", T::Boolean, "False"},
                       {"OnCreate", T::Event, ""},
                       {"OnShow", T::Event, ""}};
    // own does not redefine ParentFont, so the join leaves kFont's True in place, and the loop
    // below patches it afterwards.
    Props p = Join({&kControl, &kFont, &own});
    // A form's font is its own, not its parent's.
    for (auto& prop : p)
      if (prop.name == "ParentFont") prop.defaultText = "False";
    return ControlClass{"TForm", ClassKind::Form, true, std::move(p)};
  }();
  return form;
}

const ControlClass& DesignerComponentClass() {
  // Carries only Tag. FindControlClass never returns it, since it is not in the registered table.
  static const ControlClass designer{"TComponent", ClassKind::NonVisual, false, Props{{"Tag", T::Integer, "0"}}};
  return designer;
}

}  // namespace qv::ui
