/*
 * Tests DialogBinding on a simulated machine. Each test loads a small text-form dialog into a
 * DialogModel and binds it to a variable store through a BindingRun. It then acts as the user
 * would, setting control properties and sending OnChange or OnClick events, and checks both the
 * store and the controls. A scripted DialogServices answers the cancel question and the folder
 * browser. Prepare fills in role defaults, templates and file contents; the last test shows that
 * handlers named in the file run even without it.
 */
#include "ui/dialog_binding.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"

namespace qv::ui {
namespace {

// The user at the windows: answers the cancel question and the folder browser as told.
class ScriptedServices final : public DialogServices {
 public:
  // Counts every question asked, so a test can check how many cancel clicks asked, and answers
  // with whatever cancelAnswer holds at that moment.
  bool ConfirmCancel(DialogModel&) override {
    ++cancelQuestions;
    return cancelAnswer;
  }
  std::optional<std::string> BrowseForFolder(DialogModel&) override { return browseAnswer; }
  TextMetrics Metrics(Component&) override { return {6, 13, 200, 100}; }

  bool cancelAnswer = false;
  int cancelQuestions = 0;
  std::optional<std::string> browseAnswer;
};

class DialogBindingTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so store, machine and services already exist
  // when run is built from them. The dialog folder is C:\Support, where the licence and readme
  // tests put their files. C:\Program Files exists so the browse test has an existing ancestor of
  // the destination.
  DialogBindingTest() : machine(root.Path()), run{store, machine.Files(), services} {
    run.dialogFolder = "C:\\Support\\";
    machine.Files().CreateFolderTree("C:\\Support");
    machine.Files().CreateFolderTree("C:\\Program Files");
  }

  // Wraps the body in a root form named Page whose caption holds a $TITLE$ template. The file name
  // page.dfm is the prefix of the template keys. Each call replaces both the model and the
  // binding.
  DialogBinding& Load(const std::string& body, const std::string& rules = "") {
    model = DialogModel::Load(ReadTextForm("object Page: TPoolTemplate\n  Caption = 'Setup of $TITLE$'\n" + body + "end\n",
                                           "page.dfm", nullptr),
                              "page.dfm");
    binding = std::make_unique<DialogBinding>(*model, ParseFieldRules(rules), run);
    return *binding;
  }
  // The name must exist in the model; nothing checks for null here.
  Component& C(const char* name) { return *model->Find(name); }
  // Does what the window host does: it writes the model first and then raises the event the
  // binding reacts to.
  void Type(const char* edit, const std::string& text) {
    C(edit).Set("Text", text);
    binding->Event(C(edit), "OnChange");
  }
  void Click(const char* control) { binding->Event(C(control), "OnClick"); }

  platform::sim::testing::TempRoot root;
  platform::sim::SimPlatform machine;
  script::VariableStore store;
  ScriptedServices services;
  BindingRun run;
  std::unique_ptr<DialogModel> model;
  std::unique_ptr<DialogBinding> binding;
};

// Tag 2 defaults to TARGETDIR and Tag 3 to USERNAME. Doubled backslashes in the stored value show
// as single ones. A value that refers to another variable is substituted through it. A Tag 2 edit
// with its own designed text keeps that text unsubstituted. The caption keeps $TITLE$ because
// TITLE is unset, and gets the wizard suffix appended.
TEST_F(DialogBindingTest, EditsShowTheirVariableOrTheirRoleDefault) {
  store.Set("TARGETDIR", "C:\\\\Program Files\\\\Demo");
  store.Set("USERNAME", "Ann");
  store.Set("NAME", "$USERNAME$ Smith");
  Load(R"(  object edtBound: TEdit
    Hint = 'TARGETDIR'
  end
  object edtRole2: TEdit
    Tag = 2
  end
  object edtRole3: TEdit
    Tag = 3
  end
  object edtLiteral: TEdit
    Tag = 2
    Text = '$TARGETDIR$ as written'
  end
  object edtSubstituted: TEdit
    Hint = 'NAME'
  end
)")
      .Prepare();
  struct Case {
    const char* edit;
    const char* text;
  } cases[] = {
      {"edtBound", "C:\\Program Files\\Demo"},
      {"edtRole2", "C:\\Program Files\\Demo"},
      {"edtRole3", "Ann"},
      {"edtLiteral", "$TARGETDIR$ as written"},
      {"edtSubstituted", "Ann Smith"},
  };
  // Streaming the edit's name makes a failure say which case broke.
  for (const auto& c : cases) EXPECT_EQ(C(c.edit).Text("Text"), c.text) << c.edit;
  EXPECT_EQ(C("Page").Text("Caption"), "Setup of $TITLE$ - Quorvane Wizard");
}

// The hint is lower case, yet TARGETDIR is written, so variable names match without regard to
// case. Typing the variable's own reference stores an empty value rather than a reference to
// itself.
TEST_F(DialogBindingTest, TypingWritesTheVariableAndItsOwnNameStoresEmpty) {
  store.Set("TARGETDIR", "C:\\Old");
  Load("  object edtPath: TEdit\n    Hint = 'targetdir'\n  end\n").Prepare();
  Type("edtPath", "D:\\New");
  EXPECT_EQ(store.Get("TARGETDIR"), "D:\\New");
  Type("edtPath", "$TARGETDIR$");
  EXPECT_EQ(store.Get("TARGETDIR"), "");
  // Unbound, the edit writes nothing more.
  binding->Unbind();
  // After Unbind, events no longer reach the store.
  Type("edtPath", "E:\\Ignored");
  EXPECT_EQ(store.Get("TARGETDIR"), "");
}

// The first Prepare keeps the designed caption under "file.component". A later Prepare substitutes
// from that kept template, not from the already substituted caption, so the new TITLE shows.
TEST_F(DialogBindingTest, ATextTemplateIsStoredOnceAndShowsCurrentValues) {
  store.Set("TITLE", "Demo");
  Load("  object lblWelcome: TLabel\n    Caption = 'Welcome to $TITLE$'\n  end\n").Prepare();
  EXPECT_EQ(C("lblWelcome").Text("Caption"), "Welcome to Demo");
  store.Set("TITLE", "Demo 2");
  binding->Prepare();
  EXPECT_EQ(C("lblWelcome").Text("Caption"), "Welcome to Demo 2");
  EXPECT_EQ(run.templates.at("page.dfm.lblWelcome"), "Welcome to $TITLE$");
}

// $EXTRA$ substitutes to empty, so its item is removed. ItemIndex is then found by matching CHOICE
// in the remaining list: "Custom" is at index 1, where it would be 2 without the drop. A click
// stores the selected item's text.
TEST_F(DialogBindingTest, ListItemsThatSubstituteToNothingAreDropped) {
  store.Set("EXTRA", "");
  store.Set("CHOICE", "Custom");
  Load(R"(  object lstTypes: TListBox
    Hint = 'CHOICE'
    Items.Strings = (
      'Full'
      '$EXTRA$'
      'Custom')
  end
)")
      .Prepare();
  EXPECT_EQ(C("lstTypes").Lines("Items"), (std::vector<std::string>{"Full", "Custom"}));
  EXPECT_EQ(C("lstTypes").Integer("ItemIndex"), 1);
  C("lstTypes").SetInteger("ItemIndex", 0);
  Click("lstTypes");
  EXPECT_EQ(store.Get("CHOICE"), "Full");
}

// Button tags map to roles: 1 Next, 2 Back, 3 Cancel, 4 Browse, 5 a custom end reported by name.
// Tag 6 browses into the variable named after the button.
TEST_F(DialogBindingTest, ButtonRolesEndTheDialogAskOrBrowse) {
  store.Set("KORV_IsCancelled", "FALSE");
  store.Set("TARGETDIR", "C:\\Program Files\\Company\\Product");
  Load(R"(  object btnNext: TButton
    Tag = 1
  end
  object btnBack: TButton
    Tag = 2
  end
  object btnCancel: TButton
    Tag = 3
  end
  object btnBrowse: TButton
    Tag = 4
  end
  object btnRepair: TButton
    Tag = 5
  end
  object DataDir: TButton
    Tag = 6
  end
  object edtTarget: TEdit
    Tag = 2
    Hint = 'TARGETDIR'
  end
)")
      .Prepare();
  // Remembers the current TARGETDIR, which the browse clicks below build on.
  binding->RecordDestination();
  Click("btnNext");
  EXPECT_EQ(binding->resultCode, result_code::kNext);
  Click("btnBack");
  EXPECT_EQ(binding->resultCode, result_code::kBack);

  services.cancelAnswer = false;
  // Declined, cancelling changes nothing: the result stays waiting, the flag stays FALSE and the
  // button stays enabled. Accepted, it ends the dialog, sets the flag and disables the button.
  Click("btnCancel");
  EXPECT_EQ(binding->resultCode, result_code::kWaiting);
  EXPECT_EQ(store.Get("KORV_IsCancelled"), "FALSE");
  EXPECT_TRUE(C("btnCancel").Flag("Enabled"));
  services.cancelAnswer = true;
  Click("btnCancel");
  EXPECT_EQ(binding->resultCode, result_code::kCancel);
  EXPECT_EQ(store.Get("KORV_IsCancelled"), "TRUE");
  EXPECT_FALSE(C("btnCancel").Flag("Enabled"));
  EXPECT_EQ(services.cancelQuestions, 2);

  Click("btnRepair");
  EXPECT_EQ(binding->resultCode, result_code::kCustom);
  EXPECT_EQ(binding->pressedName, "btnRepair");

  // Browsing elsewhere keeps the part of the destination that does not exist yet; to an
  // ancestor of the destination, the destination stays.
  services.browseAnswer = "D:\\Apps";
  // C:\Program Files exists but Company\Product does not, so that missing tail is appended to the
  // chosen folder: D:\Apps gives D:\Apps\Company\Product.
  Click("btnBrowse");
  EXPECT_EQ(store.Get("TARGETDIR"), "D:\\Apps\\Company\\Product");
  services.browseAnswer = "C:\\Program Files";
  Click("btnBrowse");
  EXPECT_EQ(store.Get("TARGETDIR"), "C:\\Program Files\\Company\\Product");

  services.browseAnswer = "E:\\Data";
  // The button named DataDir writes DATADIR, and the chosen folder gets a trailing backslash.
  Click("DataDir");
  EXPECT_EQ(store.Get("DATADIR"), "E:\\Data\\");
}

// license.txt in the dialog folder fills the Tag 2 memo and makes it read-only. The binding marks
// the text as read by setting MaxLength to the value the first rule tests; the other two rules
// then follow the accept box.
TEST_F(DialogBindingTest, ALicenceReadToItsEndEnablesTheAcceptBox) {
  machine.Files().WriteWholeFile("C:\\Support\\license.txt", "Terms\r\nand more terms\r\n");
  const std::string rules =
      "IF (memLicence.MaxLength = 2147483647)  THEN  chkAccept.Enabled := True;\n"
      "IF (chkAccept.Checked = True)  THEN  btnNext.Enabled := True;\n"
      "IF (chkAccept.Checked <> True)  THEN  btnNext.Enabled := False;\n";
  store.Set("ACCEPT", "FALSE");
  const std::string controls = R"(  object chkAccept: TRzCheckBox
    Hint = 'ACCEPT'
    Enabled = False
  end
  object btnNext: TButton
    Tag = 1
  end
)";
  // With a vertical scroll bar the text must be scrolled to its end first.
  Load("  object memLicence: TMemo\n    Tag = 2\n    ScrollBars = ssVertical\n  end\n" + controls, rules).Prepare();
  EXPECT_EQ(C("memLicence").Text("Lines"), "Terms\r\nand more terms\r\n");
  EXPECT_TRUE(C("memLicence").Flag("ReadOnly"));
  EXPECT_FALSE(C("chkAccept").Flag("Enabled"));
  EXPECT_FALSE(C("btnNext").Flag("Enabled"));
  // Stands for the host reporting that the user reached the end; the rules run again and enable
  // the box.
  binding->ScrolledToEnd(C("memLicence"));
  EXPECT_TRUE(C("chkAccept").Flag("Enabled"));
  C("chkAccept").SetFlag("Checked", true);
  // The click stores TRUE and reruns the rules, which enable Next.
  Click("chkAccept");
  EXPECT_EQ(store.Get("ACCEPT"), "TRUE");
  EXPECT_TRUE(C("btnNext").Flag("Enabled"));

  // Without one it counts as read at once.
  Load("  object memLicence: TMemo\n    Tag = 2\n  end\n" + controls, rules).Prepare();
  EXPECT_EQ(C("memLicence").Text("MaxLength"), "2147483647");
  EXPECT_TRUE(C("chkAccept").Flag("Enabled"));
}

// The lookup uses the run's language first and then the plain name. A memo takes only .txt, while
// a rich edit also takes .rtf, so the two hints differ. A later Prepare picks up a file written
// after the first one.
TEST_F(DialogBindingTest, AMissingReadmeShowsWhereToPutOne) {
  run.language = "German";
  Load("  object memReadme: TMemo\n    Tag = 1\n  end\n  object rtfReadme: TRichEdit\n    Tag = 1\n  end\n").Prepare();
  EXPECT_EQ(C("memReadme").Text("Lines"),
            "Add a readme.German.txt or readme.txt file to your project as a support file/creative to display it "
            "here.");
  EXPECT_EQ(C("rtfReadme").Text("Lines"),
            "Add a readme.German.rtf or readme.rtf, or readme.German.txt or readme.txt file to your project as a "
            "support file/creative to display it here.");
  machine.Files().WriteWholeFile("C:\\Support\\readme.German.txt", "Lies mich");
  binding->Prepare();
  EXPECT_EQ(C("memReadme").Text("Lines"), "Lies mich");
}

// The file names OnClick = CheckBox1Click; the click still stores the checked state even though
// Prepare never ran.
TEST_F(DialogBindingTest, HandlersADialogFileBindsByNameRunToo) {
  store.Set("AGREED", "FALSE");
  Load("  object Agree: TRzCheckBox\n    Hint = 'AGREED'\n    OnClick = CheckBox1Click\n  end\n");
  // Not prepared: only the file's own binding exists.
  C("Agree").SetFlag("Checked", true);
  Click("Agree");
  EXPECT_EQ(store.Get("AGREED"), "TRUE");
  // While the engine itself writes into controls, no handler runs.
  run.suspended = true;
  C("Agree").SetFlag("Checked", false);
  Click("Agree");
  EXPECT_EQ(store.Get("AGREED"), "TRUE");
}

}  // namespace
}  // namespace qv::ui
