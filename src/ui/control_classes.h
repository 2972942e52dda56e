#pragma once
// The control classes a dialog file may use, with their published properties: the name
// of each, the type that decides how its value reads and writes as text, and the value
// it has when the file does not set it. A property the file sets but this table does not
// know is kept as the file gives it; one neither knows does not exist.
#include <span>
#include <string_view>
#include <vector>

namespace qv::ui {

enum class PropertyType : uint8_t {
  Integer,  // decimal
  Boolean,  // True or False
  Text,
  Enum,     // an identifier (alClient, bsDialog)
  Set,      // identifiers joined with "," (fsBold,fsItalic)
  Lines,    // a string list, its lines joined with CR LF
  Color,    // an identifier (clBtnFace) or a number
  Float,
  Data,     // binary data (a picture, a glyph, tree nodes)
  Items,    // a collection
  Event,    // the name of a handler method
  Reference,  // the name of another component
};

struct PropertyInfo {
  std::string_view name;
  PropertyType type;
  std::string_view defaultText;
};

// The kind of control a class is; the dialog window maps each onto a control kind of the
// window host (platform::ControlKind).
enum class ClassKind : uint8_t {
  Form,
  NonVisual,
  Label,
  StaticText,
  GlowLabel,
  Edit,
  MaskEdit,
  Memo,
  RichEdit,
  Button,
  CheckBox,
  RadioButton,
  ListBox,
  CheckListBox,
  ComboBox,
  GroupBox,
  Panel,
  Bevel,
  Shape,
  Image,
  ProgressBar,
  Gauge,
  TrackBar,
  UpDown,
  PageControl,
  TabSheet,
  TreeView,
  Animate,
  FileListBox,
  DirectoryListBox,
  DriveComboBox,
  FilterComboBox,
  ShellTree,
  ShellList,
  ShellCombo,
  HtmlViewer,
  FlashFrame,
  Glass,
};

struct ControlClass {
  std::string_view name;
  ClassKind kind;
  bool windowed;  // has a window of its own (takes focus, holds a tab order)
  std::vector<PropertyInfo> properties;

  // The property of that name, letter case ignored; null when the class has none.
  const PropertyInfo* Find(std::string_view property) const;
};

// The 44 classes dialog files may use, in the order the dialog form registers them.
const std::vector<std::string_view>& RegisteredClassNames();
// A registered class, or the form class every dialog's root is read as; null for any
// other name (letter case ignored, as the class registry compares).
const ControlClass* FindControlClass(std::string_view name);
// The root of every dialog file, whatever class name the file gives it.
const ControlClass& FormClass();
// The one non-visual component a dialog file may carry besides the controls.
const ControlClass& DesignerComponentClass();
inline constexpr std::string_view kDesignerComponentName = "cmpFormDesigner";

}  // namespace qv::ui
