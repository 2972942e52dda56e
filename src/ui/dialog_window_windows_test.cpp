// A dialog with a page control, an up-down and its edit, buttons with glyphs, a bevel and
// a shape, mirrored into the system's windows and worked by the keyboard.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_test_calls.h"
#include "support/code_pages.h"
#include "support/form_data.h"
#include "ui/dialog_window.h"
#include "ui/field_rules.h"

namespace qv::ui {
namespace {

namespace key = platform::win32::testing::key;
using platform::win32::testing::HoldOnScreen;
using platform::win32::testing::ParentOf;
using platform::win32::testing::PostKey;
using platform::win32::testing::ShownOnScreen;
using platform::win32::testing::TypeText;

// Stands in for the dialog's services by answering every question with no. ConfirmCancel refuses,
// BrowseForFolder picks no folder, and Metrics returns default text metrics.
class NoQuestions final : public DialogServices {
 public:
  bool ConfirmCancel(DialogModel&) override { return false; }
  std::optional<std::string> BrowseForFolder(DialogModel&) override { return std::nullopt; }
  TextMetrics Metrics(Component&) override { return {}; }
};

// A 16 by 16 glyph on a magenta ground, which is transparent: a disc in `colour` with a
// white "i"; the second glyph is the same in grey.
std::string InfoGlyphs(uint32_t colour) {
  // Each row holds 32 pixels, two 16-wide glyphs side by side, and starts as magenta ground, so
  // every pixel outside the disc stays transparent.
  std::vector<std::vector<uint32_t>> rows(16, std::vector<uint32_t>(32, 0xFF00FF));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // The doubled offsets centre the disc at 7.5, so x = 0 gives dx = -15 and x = 15 gives 15.
      // For (0, 7), dx = -15 and dy = -1 give 226, which is over 225, so that pixel keeps the
      // ground.
      const int dx = 2 * x - 15, dy = 2 * y - 15;
      if (dx * dx + dy * dy > 15 * 15) continue;
      // The "i" is drawn in columns 7 and 8: its dot is row 4 and its stem is rows 7 to 11. All
      // these pixels fall inside the disc, e.g. (7, 4) gives 1 + 49.
      const bool letter = (x == 7 || x == 8) && (y == 4 || (y >= 7 && y <= 11));
      rows[size_t(y)][size_t(x)] = letter ? 0xFFFFFF : colour;
      // The second glyph sits 16 columns to the right and repeats the white letter on grey.
      rows[size_t(y)][size_t(x) + 16] = letter ? 0xFFFFFF : 0x909090;
    }
  return testing::Bitmap(rows);
}

// Builds the form text, with the two glyph bitmaps spliced in as counted data lines. The up-down's
// Position of 3 disagrees with its edit's Text of '0', and the tests expect the edit to show 3.
// The edit's Hint is COPIES, the variable the tests read back.
std::string Form() {
  using testing::Counted;
  using testing::DataLine;
  return "object Page: TPoolTemplate\n"
         "  Caption = 'Photo Viewer Setup'\n  ClientWidth = 480\n  ClientHeight = 356\n"
         "  object pages: TPageControl\n    Left = 12\n    Top = 12\n    Width = 300\n    Height = 228\n"
         "    ActivePage = shtGeneral\n    OnChange = Edit1Change\n"
         "    object shtGeneral: TTabSheet\n      Caption = 'General'\n"
         "      object lblFolder: TLabel\n        Left = 8\n        Top = 10\n        Width = 200\n        Height = 13\n"
         "        Caption = 'Install &to:'\n      end\n"
         "      object edtFolder: TEdit\n        Left = 8\n        Top = 28\n        Width = 276\n        Height = 21\n"
         "        Text = 'C:\\Program Files\\Photo Viewer'\n        TabOrder = 0\n      end\n"
         "      object lblCopies: TLabel\n        Left = 8\n        Top = 62\n        Width = 200\n        Height = 13\n"
         "        Caption = '&Copies of the samples:'\n      end\n"
         "      object edtCopies: TEdit\n        Left = 8\n        Top = 80\n        Width = 60\n        Height = 21\n"
         "        Text = '0'\n        Hint = 'COPIES'\n        OnChange = Edit1Change\n        TabOrder = 1\n      end\n"
         "      object spnCopies: TUpDown\n        Left = 68\n        Top = 80\n        Width = 17\n        Height = 21\n"
         "        Associate = edtCopies\n        Max = 10\n        Position = 3\n        TabOrder = 2\n      end\n"
         "      object chkFast: TRzCheckBox\n        Left = 8\n        Top = 116\n        Width = 200\n        Height = 17\n"
         "        Caption = '&Fast start'\n        TabOrder = 3\n      end\n"
         "    end\n"
         "    object shtLog: TTabSheet\n      Caption = 'Log'\n"
         "      object lblLog: TLabel\n        Left = 8\n        Top = 10\n        Width = 270\n        Height = 13\n"
         "        Caption = 'Setup writes what it does into its log.'\n      end\n"
         "    end\n"
         "  end\n"
         "  object frame: TBevel\n    Left = 324\n    Top = 30\n    Width = 144\n    Height = 92\n    Shape = bsFrame\n  end\n"
         "  object dot: TShape\n    Left = 340\n    Top = 46\n    Width = 60\n    Height = 60\n    Shape = stCircle\n"
         "    Brush.Color = 13660208\n    Pen.Color = clNavy\n    Pen.Width = 2\n  end\n"
         "  object tile: TShape\n    Left = 410\n    Top = 56\n    Width = 44\n    Height = 40\n    Shape = stRoundRect\n"
         "    Brush.Color = 12648447\n    Pen.Color = 32896\n  end\n"
         "  object btnHelp: TBitBtn\n    Left = 324\n    Top = 140\n    Width = 144\n    Height = 28\n"
         "    Caption = '&Help'\n    NumGlyphs = 2\n    TabOrder = 1\n" +
         DataLine("Glyph", Counted(InfoGlyphs(0x1565C0))) +
         "  end\n"
         "  object btnOptions: TSpeedButton\n    Left = 324\n    Top = 176\n    Width = 144\n    Height = 28\n"
         "    Caption = '&Options'\n    Flat = True\n    NumGlyphs = 2\n" +
         DataLine("Glyph", Counted(InfoGlyphs(0x2E7D32))) +
         "  end\n"
         "  object line: TBevel\n    Left = 12\n    Top = 306\n    Width = 456\n    Height = 2\n    Shape = bsTopLine\n  end\n"
         "  object lblState: TLabel\n    Left = 12\n    Top = 252\n    Width = 300\n    Height = 13\n"
         "    Caption = 'Choose the options of the installation.'\n  end\n"
         "  object btnBack: TButton\n    Left = 214\n    Top = 320\n    Width = 80\n    Height = 25\n"
         "    Caption = '< &Back'\n    TabOrder = 2\n  end\n"
         "  object btnNext: TButton\n    Left = 298\n    Top = 320\n    Width = 80\n    Height = 25\n"
         "    Caption = '&Next >'\n    Default = True\n    TabOrder = 3\n  end\n"
         "  object btnCancel: TButton\n    Left = 388\n    Top = 320\n    Width = 80\n    Height = 25\n"
         "    Caption = 'Cancel'\n    Cancel = True\n    TabOrder = 4\n  end\n"
         "end\n";
}

// The fixture is also the platform's event sink, so every system window event is forwarded to the
// DialogWindow under test.
class DialogWindowWindowsTest : public ::testing::Test, public platform::WindowEventSink {
 protected:
  void SetUp() override {
    // The form text is converted with ToAnsi1252 before it is read, and "page.dfm" names it for
    // the loader.
    model_ = DialogModel::Load(ReadTextForm(Form(), "page.dfm", testing::ToAnsi1252), "page.dfm");
    // One rule is used: while the Log page is active, lblState's caption becomes "The log". The
    // first test checks this after the page is turned.
    binding_ = std::make_unique<DialogBinding>(
        *model_, ParseFieldRules("IF (pages.ActivePage = shtLog)  THEN  lblState.Caption := The log;\n"), run_);
    // Creating the window throws where there is no display. The throw is turned into a skip, and
    // window_ is left null.
    try {
      window_ = std::make_unique<DialogWindow>(machine_, *model_, *binding_);
    } catch (const std::exception&) {
      GTEST_SKIP() << "no windows without a display";
    }
    // The sink is set before Show, so events raised while showing reach the window. Pump then
    // handles whatever showing has queued.
    machine_.Windows().SetEventSink(this);
    machine_.Windows().Show(window_->Handle(), false);
    Pump();
  }
  // Clearing the sink leaves the platform no pointer to the fixture once it is destroyed.
  void TearDown() override { machine_.Windows().SetEventSink(nullptr); }
  void OnWindowEvent(const platform::WindowEvent& e) override { window_->OnEvent(e); }

  void Pump() { platform::win32::testing::Pump(machine_.Ui()); }
  // Gives the control focus and posts the key, then pumps, so the key has been handled before the
  // caller checks anything.
  void Key(platform::WindowHandle control, int virtualKey) {
    machine_.Windows().Focus(control);
    PostKey(control, virtualKey);
    Pump();
  }
  // C finds a component by its form name, and H finds the system window mirrored for that
  // component.
  Component& C(const char* name) { return *model_->Find(name); }
  platform::WindowHandle H(const char* name) { return window_->ControlOf(C(name)); }

  platform::win32::Win32Platform machine_;
  script::VariableStore store_;
  NoQuestions services_;
  // run_ is built from store_, machine_.Files() and services_. It works only because those members
  // are declared above it, and members are initialised in declaration order.
  BindingRun run_{store_, machine_.Files(), services_};
  // Members are destroyed in reverse order, so window_ goes before binding_ and binding_ before
  // model_. Both later members refer to the model.
  std::unique_ptr<DialogModel> model_;
  std::unique_ptr<DialogBinding> binding_;
  std::unique_ptr<DialogWindow> window_;
};

TEST_F(DialogWindowWindowsTest, TheUserTurnsThePageWithTheKeyboard) {
  auto& windows = machine_.Windows();
  EXPECT_EQ(windows.Items(H("pages")), (std::vector<std::string>{"General", "Log"}));
  // The pages lie below the row of tabs.
  EXPECT_GT(windows.TabPageArea(H("pages")).top, 10);
  EXPECT_EQ(windows.Bounds(H("shtGeneral")), windows.TabPageArea(H("pages")));
  EXPECT_TRUE(ShownOnScreen(H("shtGeneral")));
  EXPECT_FALSE(ShownOnScreen(H("shtLog")));
  EXPECT_EQ(ParentOf(H("shtLog")), H("pages"));
  // The right arrow on the tab control moves to the next tab. The model's ActivePage follows,
  // which fires the rule that sets lblState.
  Key(H("pages"), key::kRight);
  EXPECT_EQ(C("pages").Text("ActivePage"), "shtLog");
  EXPECT_FALSE(ShownOnScreen(H("shtGeneral")));
  EXPECT_TRUE(ShownOnScreen(H("shtLog")));
  EXPECT_EQ(machine_.Windows().Text(H("lblState")), "The log");

  // The engine turns it back.
  C("pages").Set("ActivePage", "shtGeneral");
  // Setting the model's ActivePage moves the system selection to index 0, the General tab, and
  // swaps which sheet is shown.
  EXPECT_EQ(machine_.Windows().Selection(H("pages")), std::vector<int>{0});
  EXPECT_TRUE(ShownOnScreen(H("shtGeneral")));
  EXPECT_FALSE(ShownOnScreen(H("shtLog")));
}

TEST_F(DialogWindowWindowsTest, TheArrowsOfAnUpDownStepItsEditAndItsVariable) {
  // The up-down's Position of 3 wins over the edit's own '0', both on screen and in the model.
  EXPECT_EQ(machine_.Windows().Text(H("edtCopies")), "3");
  EXPECT_EQ(C("edtCopies").Text("Text"), "3");
  // The up arrow pressed in the associated edit steps the up-down from 3 to 4. It also writes "4"
  // into the edit and into COPIES.
  Key(H("edtCopies"), key::kUp);
  EXPECT_EQ(C("spnCopies").Integer("Position"), 4);
  EXPECT_EQ(C("edtCopies").Text("Text"), "4");
  EXPECT_EQ(store_.GetVariable("COPIES"), "4");
  // Typed into the edit, the number is the up-down's position.
  TypeText(H("edtCopies"), "7");
  Pump();
  // The typed "7" flows the other way, from the edit's text to the up-down's position and to the
  // variable.
  EXPECT_EQ(C("spnCopies").Integer("Position"), 7);
  EXPECT_EQ(store_.GetVariable("COPIES"), "7");
}

TEST_F(DialogWindowWindowsTest, ALabelTakesTheRoomOfItsCaptionInTheSystemsFont) {
  auto& windows = machine_.Windows();
  const platform::Rect one = windows.Bounds(H("lblState"));
  EXPECT_GT(one.width, 150);  // "Choose the options of the installation."
  EXPECT_GT(one.height, 8);
  EXPECT_LT(one.height, 24);
  // The model's Width is rewritten to the width measured on screen.
  EXPECT_EQ(C("lblState").Integer("Width"), one.width);
  C("lblState").Set("Caption", "Short");
  const platform::Rect shorter = windows.Bounds(H("lblState"));
  // "Short" has 5 characters against the 39 of the first caption, so it must measure under a third
  // of the width.
  EXPECT_LT(shorter.width, one.width / 3);
  EXPECT_EQ(shorter.height, one.height);
  // The marked letter's "&" takes no room.
  C("lblState").Set("Caption", "&Short");
  EXPECT_EQ(windows.Bounds(H("lblState")), shorter);
  // Wrapped at its width, a long caption takes more lines.
  C("lblState").Set("Caption", "");
  C("lblState").SetFlag("WordWrap", true);
  C("lblState").SetInteger("Width", 120);
  EXPECT_EQ(windows.Bounds(H("lblState")).height, one.height);
  C("lblState").Set("Caption", "Setup copies the files of the program and its samples to your computer.");
  const platform::Rect wrapped = windows.Bounds(H("lblState"));
  EXPECT_EQ(wrapped.width, 120);
  // At 120 pixels wide, the 72-character sentence wraps onto at least three lines, while the width
  // stays 120.
  EXPECT_GE(wrapped.height, 3 * one.height);
}

// Holds the dialog on screen for a screenshot: QV_SCREENSHOT_SECONDS=n (see
// tests/screenshot.sh).
TEST_F(DialogWindowWindowsTest, HoldsTheDialogForAScreenshot) {
  const char* seconds = std::getenv("QV_SCREENSHOT_SECONDS");
  // The test is skipped unless the variable is set.
  if (!seconds) GTEST_SKIP() << "set QV_SCREENSHOT_SECONDS to hold the dialog on screen";
  // The up-down is stepped to 4 and focus is put on Next, so the held dialog shows a changed value
  // and the default button focused.
  Key(H("edtCopies"), key::kUp);
  machine_.Windows().Focus(H("btnNext"));
  // atoi returns 0 for text that is not a number.
  HoldOnScreen(machine_.Ui(), std::atoi(seconds));
}

}  // namespace
}  // namespace qv::ui
