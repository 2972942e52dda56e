/*
 * Tests the dialog model read from a text form. Every registered class loads with its binding
 * properties at their defaults. A class a dialog may not use, or a value that does not suit its
 * property, raises a FormError that places the fault in the file. Properties read and write as
 * text under case-insensitive names, and the observer hears only of writes that change a value.
 * The form and its nested controls are found by name and keep their parent links.
 */
#include "ui/dialog_model.h"

#include <gtest/gtest.h>

#include "support/code_pages.h"

namespace qv::ui {
namespace {

using testing::ToAnsi1252;

// Every form in these tests is read as gallery.dfm through the ANSI 1252 converter, so each error
// message below names gallery.dfm.
std::unique_ptr<DialogModel> Load(const std::string& text) {
  return DialogModel::Load(ReadTextForm(text, "gallery.dfm", ToAnsi1252), "gallery.dfm");
}

// A dialog with one control of every class a dialog may use.
std::string Gallery() {
  // The form's own class and caption come first; the 480 set here is read back by the test below.
  std::string text = "object Gallery: TPoolTemplate\n  Caption = 'Gallery'\n  ClientWidth = 480\n";
  int n = 0;
  // Controls are named C1, C2 and so on in list order, and each one's Left equals its 1-based
  // position. For example, the third class becomes "object C3: <class>" with Left = 3, which is
  // the number the loop below checks.
  for (std::string_view cls : RegisteredClassNames()) {
    const std::string number = std::to_string(++n);
    text += "  object C" + number + ": " + std::string(cls) + "\n    Left = " + number + "\n  end\n";
  }
  // The designer component comes after all the registered classes, so it is the last control
  // loaded.
  text += "  object cmpFormDesigner: TRFDesigner\n  end\nend\n";
  return text;
}

TEST(DialogModelTest, EveryClassADialogMayUseLoads) {
  // This pins the size of the registered list. If a class is added, the loop bound 44 and the
  // total of 45 below must change with it.
  ASSERT_EQ(RegisteredClassNames().size(), 44u);
  auto model = Load(Gallery());
  EXPECT_EQ(model->Form().Text("Caption"), "Gallery");
  EXPECT_EQ(model->Form().Integer("ClientWidth"), 480);
  // The 44 registered classes plus the designer component.
  ASSERT_EQ(model->Controls().size(), 45u);
  for (size_t i = 0; i < 44; ++i) {
    Component& c = *model->Controls()[i];
    EXPECT_EQ(c.ClassName(), RegisteredClassNames()[i]);
    EXPECT_EQ(c.Integer("Left"), int64_t(i + 1));
    // Every control reads the three binding properties and its state.
    EXPECT_EQ(c.Text("Hint"), "") << c.ClassName();
    // The fallback of -7 must not be taken. Reading 0 shows that each class declares Tag with a
    // default of 0, rather than lacking the property.
    EXPECT_EQ(c.Integer("Tag", -7), 0) << c.ClassName();
    EXPECT_TRUE(c.Flag("Enabled")) << c.ClassName();
    EXPECT_TRUE(c.Flag("Visible")) << c.ClassName();
  }
  // The designer component, at index 44, is classed non-visual.
  EXPECT_EQ(model->Controls()[44]->Kind(), ClassKind::NonVisual);
}

TEST(DialogModelTest, AClassADialogMayNotUseIsAnErrorNamingFileLineAndClass) {
  try {
    Load("object D: TPoolTemplate\n  object Grid1: TStringGrid\n  end\nend\n");
    FAIL() << "loaded";
  } catch (const FormError& e) {
    EXPECT_EQ(std::string(e.what()), "gallery.dfm(2,3): the class TStringGrid of Grid1 is not one a dialog may use");
  }
  try {
    Load("object D: TPoolTemplate\n  object Box: TRzCheckBox\n    Checked = 'yes'\n  end\nend\n");
    FAIL() << "loaded";
  } catch (const FormError& e) {
    EXPECT_EQ(e.At().line, 3);
    EXPECT_EQ(e.Reason(), "the value of Checked does not suit the property");
  }
}

TEST(DialogModelTest, PropertiesReadAndWriteAsTextByName) {
  auto model = Load(R"(object D: TPoolTemplate
  object edtPath: TEdit
    Hint = 'TARGETDIR'
    Tag = 2
    MaxLength = 40
    Font.Style = [fsBold]
    Text = 'C:\Program Files'
  end
  object lstTypes: TListBox
    Items.Strings = (
      'Full'
      'Custom')
  end
  object chkAccept: TRzCheckBox
    Caption = '&I accept'
  end
  object Image1: TImage
    Picture.Data = {0454506E67FF}
  end
  object bar: TProgressBar
  end
end
)");
  // Find ignores case, so "EDTPATH" finds edtPath.
  Component* edit = model->Find("EDTPATH");
  ASSERT_NE(edit, nullptr);
  struct Case {
    const char* property;
    const char* value;
  } reads[] = {
      {"text", "C:\\Program Files"}, {"MaxLength", "40"},  {"Tag", "2"},          {"Enabled", "True"},
      {"ReadOnly", "False"},         {"Font.Style", "fsBold"}, {"CharCase", "ecNormal"}, {"Name", "edtPath"},
  };
  // "text" in lower case finds Text. Enabled, ReadOnly and CharCase are not in the form and read
  // their class defaults. The set value [fsBold] reads back without its brackets.
  for (const auto& r : reads) EXPECT_EQ(edit->Get(r.property), std::string(r.value)) << r.property;
  // A property the class lacks reads as no value at all, which is different from an empty string.
  EXPECT_EQ(edit->Get("Checked"), std::nullopt);  // not a property of an edit
  // The form's Items.Strings list is read under the name Items, with its lines joined by CRLF.
  EXPECT_EQ(model->Find("lstTypes")->Text("Items"), "Full\r\nCustom");
  EXPECT_EQ(model->Find("lstTypes")->Integer("ItemIndex"), -1);
  // The hex block written as Picture.Data reads back through the short name Picture as its bytes.
  EXPECT_EQ(model->Find("Image1")->Text("Picture"), "\x04TPng\xFF");
  // A progress bar with no Max in the form reads its default of 100.
  EXPECT_EQ(model->Find("bar")->Integer("Max"), 100);

  // Writes: canonical forms, refusals, and what a watcher sees.
  struct Watcher : ModelObserver {
    std::vector<std::string> seen;
    // Each entry is recorded as Name.Property. Because the property name arrives in canonical
    // case, the write to "checked" is recorded as "chkAccept.Checked".
    void PropertyChanged(Component& c, const std::string& p) override { seen.push_back(c.Name() + "." + p); }
  } watcher;
  model->SetObserver(&watcher);
  Component* box = model->Find("chkAccept");
  // A null readBack means the property must not be readable at all. Accepted values are stored in
  // canonical form: "TRUE" becomes "True" and "$10" becomes 16. A refused write leaves the earlier
  // value in place, and Name cannot be written.
  struct Write {
    Component* c;
    const char* property;
    const char* value;
    bool accepted;
    const char* readBack;
  } writes[] = {
      {box, "checked", "TRUE", true, "True"},
      {box, "Checked", "maybe", false, "True"},
      {box, "Enabled", "false", true, "False"},
      {edit, "MaxLength", "2147483647", true, "2147483647"},
      {edit, "MaxLength", "$10", true, "16"},
      {edit, "MaxLength", "many", false, "16"},
      {edit, "Color", "clRed", true, "clRed"},
      {edit, "NoSuchProperty", "1", false, nullptr},
      {edit, "Name", "other", false, "edtPath"},
  };
  for (const auto& w : writes) {
    EXPECT_EQ(w.c->Set(w.property, w.value), w.accepted) << w.property << " " << w.value;
    if (w.readBack)
      EXPECT_EQ(w.c->Get(w.property), std::string(w.readBack)) << w.property;
    else
      EXPECT_EQ(w.c->Get(w.property), std::nullopt) << w.property;
  }
  // A write of the value a property already has is no change.
  box->Set("Checked", "True");
  // Five changes are reported: checked, Enabled, the two MaxLength writes and Color. The refused
  // writes, the unknown property and the final write of True (already the value) add nothing.
  EXPECT_EQ(watcher.seen, (std::vector<std::string>{"chkAccept.Checked", "chkAccept.Enabled", "edtPath.MaxLength",
                                                    "edtPath.MaxLength", "edtPath.Color"}));
}

TEST(DialogModelTest, TheFormIsFoundByItsOwnNameAndControlsKeepTheirTree) {
  auto model = Load(R"(object Welcome: TMyOwnForm
  object pnl: TPanel
    object lbl: TLabel
    end
  end
end
)");
  // The form's own name is found without regard to case, and Find returns the form itself.
  EXPECT_EQ(model->Find("welcome"), &model->Form());
  // Only the controls' classes are checked against the list, so the form may have a class of its
  // own.
  EXPECT_EQ(model->Form().ClassName(), "TMyOwnForm");
  Component* label = model->Find("lbl");
  ASSERT_NE(label, nullptr);
  // A control's Parent is the control whose object block encloses it, here the panel.
  EXPECT_EQ(label->Parent(), model->Find("pnl"));
  EXPECT_EQ(model->Find(""), nullptr);
  EXPECT_EQ(model->Find("missing"), nullptr);
}

}  // namespace
}  // namespace qv::ui
