/*
 * Tests DialogWindow against the simulated platform. Each test writes a small form text, loads it
 * into a DialogModel, binds it with field rules and mirrors it into simulated windows, then checks
 * what the simulated host shows. What the user does is posted to the simulated host and reaches
 * the window only when Settle processes the messages; the fixture is the host's event sink and
 * forwards each event to the current window. Changes made directly on model components reach the
 * host at once, with no Settle, because the window observes the model. Table-driven tests call
 * Open for each case, so each case gets a fresh model, binding and window.
 */
#include "ui/dialog_window.h"

#include <gtest/gtest.h>

#include "platform/sim/pictures/test_pictures.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"
#include "support/code_pages.h"
#include "support/form_data.h"
#include "ui/component_model.h"
#include "ui/field_rules.h"

namespace qv::ui {
namespace {

using platform::ControlKind;
using platform::WindowHandle;
namespace opt = platform::control_option;

// Services that never ask anyone: cancelling is never confirmed, no folder is browsed, and text
// metrics come back default-constructed, so no test waits on a question of its own.
class NoQuestions final : public DialogServices {
 public:
  bool ConfirmCancel(DialogModel&) override { return false; }
  std::optional<std::string> BrowseForFolder(DialogModel&) override { return std::nullopt; }
  TextMetrics Metrics(Component&) override { return {}; }
};

// One dialog mirrored into the simulated windows, shown so that the user can act on it.
class DialogWindowTest : public ::testing::Test, public platform::WindowEventSink {
 protected:
  // Members are built in declaration order, so root exists before machine takes its path, and
  // store, machine and services exist before run is built from them; C:\\Setup is the folder the
  // file, folder and video tests write into.
  DialogWindowTest() : machine(root.Path()), run{store, machine.Files(), services} {
    machine.Files().CreateFolderTree("C:\\Setup");
  }
  // Unhooks the fixture before its members are destroyed, so no late event reaches OnWindowEvent
  // once window is gone.
  ~DialogWindowTest() override { machine.Windows().SetEventSink(nullptr); }

  // Wraps body (the form's child objects) in a 400 by 300 TPoolTemplate form, with the form text
  // placed before them as extra form properties. It converts the whole with testing::ToAnsi1252
  // and loads it as page.dfm; rules are the field rules the binding runs.
  void Open(const std::string& body, const std::string& rules = "", const std::string& form = "") {
    // The old window goes first because it observes the old model and holds the old binding, so it
    // must not outlive them when they are replaced below.
    window.reset();
    model = DialogModel::Load(ReadTextForm("object Page: TPoolTemplate\n  ClientWidth = 400\n  ClientHeight = 300\n" +
                                               form + body + "end\n",
                                           "page.dfm", testing::ToAnsi1252),
                              "page.dfm");
    // The binding is built on the new model and the shared run; the window built next needs both.
    binding = std::make_unique<DialogBinding>(*model, ParseFieldRules(rules), run);
    window = std::make_unique<DialogWindow>(machine, *model, *binding);
    // Events from the simulated host now come to this fixture, which hands them to the window just
    // made.
    machine.Windows().SetEventSink(this);
    // The window is created hidden, so it is shown before any test acts on it.
    machine.Windows().Show(window->Handle(), false);
  }
  // Forwards to whichever window the last Open made; Open must have run before any event is
  // processed.
  void OnWindowEvent(const platform::WindowEvent& e) override { window->OnEvent(e); }

  Component& C(const std::string& name) { return *model->Find(name); }
  // C dereferences Find without a check, so the name must exist in the model; the handle is 0 when
  // the component has no control.
  WindowHandle H(const std::string& name) { return window->ControlOf(C(name)); }
  platform::sim::SimWindowHost& Host() { return machine.SimWindows(); }
  // What the user did reaches the dialog.
  void Settle() { machine.Ui().ProcessMessages(); }

  platform::sim::testing::TempRoot root;
  platform::sim::SimPlatform machine;
  // Variables that handlers write; tests read them back with GetVariable and clear them with Set.
  script::VariableStore store;
  NoQuestions services;
  BindingRun run;
  std::unique_ptr<DialogModel> model;
  std::unique_ptr<DialogBinding> binding;
  std::unique_ptr<DialogWindow> window;
};

// ---- form data --------------------------------------------------------------------------

using testing::Bitmap;
using testing::Counted;
using testing::Named;

// Two glyphs of 2 by 2 side by side on a magenta ground: the first has one red pixel at
// its top left, the second is blue.
std::string TwoGlyphs() {
  constexpr uint32_t m = 0xFF00FF, r = 0xFF0000, b = 0x0000FF;
  // Row 0 is red, magenta, blue, blue and row 1 magenta, magenta, blue, magenta; split into two
  // 2-pixel glyphs, the first is red and magenta over magenta and magenta, with magenta at its
  // lower left.
  return Bitmap({{r, m, b, b}, {m, m, b, m}});
}

// Turns raw bytes into a binary property line of the form text.
std::string Data(const std::string& property, const std::string& bytes) { return testing::DataLine(property, bytes); }

// An AVI file as far as its header goes.
constexpr std::string_view kAviHeader{"RIFF\x10\0\0\0AVI LIST\0\0\0\0", 20};

// ---- what each class becomes ----------------------------------------------------------

TEST_F(DialogWindowTest, EachClassBecomesItsKindOfControl) {
  // Each case is one object with the control kind it must become: every bit of with must be set
  // and no bit of without.
  struct Case {
    const char* object;
    ControlKind kind;
    uint32_t with;     // options it must have
    uint32_t without;  // and must not
  };
  const Case cases[] = {
      {"object pages: TPageControl\n", ControlKind::Tabs, 0, 0},
      {"object spin: TUpDown\n    Wrap = True\n", ControlKind::UpDown, opt::kWrap, 0},
      {"object spin: TUpDown\n", ControlKind::UpDown, 0, opt::kWrap},
      {"object video: TAnimate\n", ControlKind::Animation, opt::kCenterImage, 0},
      {"object video: TAnimate\n    Center = False\n", ControlKind::Animation, 0, opt::kCenterImage},
      {"object frame: TBevel\n", ControlKind::Bevel, 0, opt::kBorder},
      {"object dot: TShape\n", ControlKind::Shape, 0, 0},
      {"object btn: TBitBtn\n    Layout = blGlyphRight\n", ControlKind::Button, opt::kGlyphRight,
       opt::kGlyphTop | opt::kGlyphBottom | opt::kFlat},
      {"object btn: TBitBtn\n    Layout = blGlyphTop\n", ControlKind::Button, opt::kGlyphTop, opt::kGlyphRight},
      {"object btn: TSpeedButton\n    Layout = blGlyphBottom\n    Flat = True\n", ControlKind::Button,
       opt::kGlyphBottom | opt::kFlat, 0},
      {"object btn: TSpeedButton\n", ControlKind::Button, 0, opt::kFlat | opt::kGlyphRight},
      // A check list is flat by default; that is no speed button's look.
      {"object list: TCheckListBox\n", ControlKind::CheckListBox, 0, opt::kFlat},
      // An HTML page wraps to the viewer's width; a memo with both bars does not.
      {"object viewer: THTMLViewer\n", ControlKind::RichText, opt::kVerticalScroll | opt::kWordWrap,
       opt::kHorizontalScroll},
      {"object notes: TMemo\n    ScrollBars = ssBoth\n    WordWrap = False\n", ControlKind::Memo, opt::kHorizontalScroll,
       opt::kWordWrap},
  };
  // Each case reopens the dialog, so the control under test is the model's only control, reached
  // through Controls().front().
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    Open(std::string("  ") + c.object + "    Width = 80\n    Height = 40\n  end\n");
    const WindowHandle h = H(model->Controls().front()->Name());
    ASSERT_NE(h, 0u);
    EXPECT_EQ(Host().KindOf(h), c.kind);
    EXPECT_EQ(Host().OptionsOf(h) & c.with, c.with);
    EXPECT_EQ(Host().OptionsOf(h) & c.without, 0u);
  }
}

// ---- page controls ----------------------------------------------------------------------

std::string Sheet(const std::string& name, const std::string& caption, const std::string& more = "") {
  // A tab sheet at 4,24 with the given caption; more adds properties or child objects inside it.
  return "    object " + name + ": TTabSheet\n      Caption = '" + caption + "'\n      Left = 4\n      Top = 24\n" + more +
         "    end\n";
}

// Writes 'log' into lblState's caption only while shtLog is the active page; the tests read the
// label to see whether the rules saw the new page.
constexpr const char* kPagesRule = "IF (pages.ActivePage = shtLog)  THEN  lblState.Caption := log;\n";

// A 300 by 200 page control holding three sheets, the middle one with its tab hidden, and a label
// outside it; an empty active leaves ActivePage unset.
std::string Pages(const std::string& active, const std::string& more = "") {
  return "  object pages: TPageControl\n    Left = 10\n    Top = 10\n    Width = 300\n    Height = 200\n" +
         (active.empty() ? std::string() : "    ActivePage = " + active + "\n") + more +
         Sheet("shtGeneral", "General",
               "      object edtFolder: TEdit\n        Left = 8\n        Top = 8\n        Width = 200\n"
               "        Height = 21\n        Text = 'C:\\Demo'\n      end\n") +
         Sheet("shtHidden", "Hidden", "      TabVisible = False\n") + Sheet("shtLog", "Log") +
         "  end\n  object lblState: TLabel\n    Caption = 'none'\n  end\n";
}

TEST_F(DialogWindowTest, APageControlShowsTheTabsOfItsSheetsAndTheActiveOne) {
  struct Case {
    const char* what;
    std::string active;
    int tab;            // the tab shown
    const char* shown;  // the one sheet shown
  };
  // The tabs list only General and Log, so tab indexes skip shtHidden and shtLog is tab 1. When
  // the active page has no tab (shtHidden) or is no sheet of the strip (lblState), tab 0 is
  // selected; the sheet shown is shtHidden in the first case and shtGeneral in the second.
  const Case cases[] = {
      {"the active page", "shtLog", 1, "shtLog"},
      {"no active page: the first tab's", "", 0, "shtGeneral"},
      {"an active page whose tab is hidden still shows", "shtHidden", 0, "shtHidden"},
      {"an active page that is no sheet of it", "lblState", 0, "shtGeneral"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(Pages(c.active));
    const WindowHandle strip = H("pages");
    EXPECT_EQ(Host().Items(strip), (std::vector<std::string>{"General", "Log"}));
    EXPECT_EQ(Host().Selection(strip), std::vector<int>{c.tab});
    for (const char* sheet : {"shtGeneral", "shtHidden", "shtLog"}) {
      EXPECT_EQ(Host().IsVisible(H(sheet)), std::string(sheet) == c.shown) << sheet;
      // A sheet is a page inside the strip, in its page area, without a caption of its own.
      EXPECT_EQ(Host().KindOf(H(sheet)), ControlKind::Panel);
      EXPECT_EQ(Host().WindowOf(H(sheet)), window->Handle());
      // Every sheet, shown or not, takes the strip's page area and is placed under the dialog's
      // top-level window.
      EXPECT_EQ(Host().Bounds(H(sheet)), Host().TabPageArea(strip));
      EXPECT_EQ(Host().Text(H(sheet)), "");
    }
    // The edit stays a child of its own sheet, so it goes out of sight with it.
    EXPECT_EQ(Host().Children(H("shtGeneral")), std::vector<WindowHandle>{H("edtFolder")});
  }
}

TEST_F(DialogWindowTest, ChoosingATabTurnsThePageAndTellsTheModelAndItsHandler) {
  // With OnChange set, choosing a tab runs that handler, and kPagesRule shows through lblState
  // whether the rules saw the new page.
  Open(Pages("shtGeneral", "    OnChange = Edit1Change\n"), kPagesRule);
  // The choice reaches the window through the event sink once Settle processes the host's
  // messages.
  Host().Choose(H("pages"), 1);
  Settle();
  EXPECT_EQ(C("pages").Text("ActivePage"), "shtLog");
  EXPECT_FALSE(Host().IsVisible(H("shtGeneral")));
  EXPECT_TRUE(Host().IsVisible(H("shtLog")));
  // The handler ran after the model had the new page: its rules saw it.
  EXPECT_EQ(Host().Text(H("lblState")), "log");
  // edtFolder is not showing while its sheet, shtGeneral, is hidden, and shows again when tab 0
  // brings the sheet back.
  EXPECT_TRUE(Host().IsShowing(H("shtLog")));
  EXPECT_FALSE(Host().IsShowing(H("edtFolder")));

  Host().Choose(H("pages"), 0);
  Settle();
  EXPECT_EQ(C("pages").Text("ActivePage"), "shtGeneral");
  EXPECT_TRUE(Host().IsShowing(H("edtFolder")));
}

TEST_F(DialogWindowTest, ThePagesFollowTheModel) {
  Open(Pages("shtGeneral"));
  const WindowHandle strip = H("pages");
  // A Set on the model reaches the host without Settle, because the window follows the model as
  // its observer.
  C("pages").Set("ActivePage", "shtLog");
  EXPECT_EQ(Host().Selection(strip), std::vector<int>{1});
  EXPECT_TRUE(Host().IsVisible(H("shtLog")));
  EXPECT_FALSE(Host().IsVisible(H("shtGeneral")));

  // A tab shown again comes in its place; the page on show stays.
  C("shtHidden").SetFlag("TabVisible", true);
  // Showing shtHidden's tab inserts it between General and Log, so the page on show, shtLog, moves
  // from tab 1 to tab 2.
  EXPECT_EQ(Host().Items(strip), (std::vector<std::string>{"General", "Hidden", "Log"}));
  EXPECT_EQ(Host().Selection(strip), std::vector<int>{2});
  EXPECT_TRUE(Host().IsVisible(H("shtLog")));

  // A caption change renames the tab, while the sheet's own window text stays empty.
  C("shtLog").Set("Caption", "Journal");
  EXPECT_EQ(Host().Items(strip), (std::vector<std::string>{"General", "Hidden", "Journal"}));
  EXPECT_EQ(Host().Text(H("shtLog")), "");

  // The strip moved: its pages go with it.
  C("pages").SetInteger("Height", 260);
  // After the resize the sheet matches the new page area, 260 - 21 - 4 = 235 pixels high.
  EXPECT_EQ(Host().Bounds(H("shtLog")), Host().TabPageArea(strip));
  EXPECT_EQ(Host().Bounds(H("shtLog")).height, 260 - 21 - 4);
}

// ---- up-downs ---------------------------------------------------------------------------

std::string Copies(const std::string& more = "") {
  // An edit showing '0' whose Hint names the variable COPIES that its handler writes, and an
  // up-down associated with it that steps from 1 to 5 and starts at 3.
  return "  object edtCopies: TEdit\n    Left = 20\n    Top = 20\n    Width = 60\n    Height = 21\n    Text = '0'\n"
         "    Hint = 'COPIES'\n    OnChange = Edit1Change\n  end\n"
         "  object spin: TUpDown\n    Left = 80\n    Top = 20\n    Width = 17\n    Height = 21\n    Associate = edtCopies\n"
         "    Min = 1\n    Max = 5\n    Position = 3\n" +
         more + "  end\n";
}

TEST_F(DialogWindowTest, AnUpDownStepsItsEditWithinItsRange) {
  // Tag and OnClick give the up-down a click handler whose run shows as binding->pressedName; the
  // rule writes 'more' into lblNote when the position is 4.
  Open(Copies("    Tag = 5\n    OnClick = Button1Click\n") + "  object lblNote: TLabel\n    Caption = 'few'\n  end\n",
       "IF (spin.Position = 4)  THEN  lblNote.Caption := more;\n");
  const WindowHandle spin = H("spin");
  EXPECT_EQ(Host().BuddyOf(spin), H("edtCopies"));
  EXPECT_EQ(Host().Position(spin), 3);
  // The position wins over the edit's design text, in the window and in the model.
  EXPECT_EQ(Host().Text(H("edtCopies")), "3");
  EXPECT_EQ(C("edtCopies").Text("Text"), "3");

  // One step up: 3 becomes 4 in the model, the edit's Text follows, and the edit's handler writes
  // 4 to COPIES.
  Host().Spin(spin, 1);
  Settle();
  EXPECT_EQ(C("spin").Integer("Position"), 4);
  EXPECT_EQ(C("edtCopies").Text("Text"), "4");
  // The edit's handler wrote its variable; the up-down's own click handler ran.
  EXPECT_EQ(store.GetVariable("COPIES"), "4");
  EXPECT_EQ(binding->pressedName, "spin");
  // What the handlers changed shows.
  EXPECT_EQ(Host().Text(H("lblNote")), "more");

  // At its end without Wrap the arrow does nothing.
  Host().Spin(spin, 5);
  Settle();
  // Five steps up from 4 stop at Max, 5, instead of going past it.
  EXPECT_EQ(C("spin").Integer("Position"), 5);
  EXPECT_EQ(store.GetVariable("COPIES"), "5");
}

TEST_F(DialogWindowTest, AWrappingUpDownGoesRoundAndTypingIsItsPosition) {
  Open(Copies("    Wrap = True\n"));
  const WindowHandle spin = H("spin");
  // Three steps up from 3 with Wrap: 4, 5, then round to Min, 1.
  Host().Spin(spin, 3);
  Settle();
  EXPECT_EQ(C("spin").Integer("Position"), 1);
  EXPECT_EQ(store.GetVariable("COPIES"), "1");

  // Typed text goes through the edit's handler into COPIES and, read as a number, into the
  // up-down's position.
  Host().Type(H("edtCopies"), "4");
  Settle();
  EXPECT_EQ(store.GetVariable("COPIES"), "4");
  EXPECT_EQ(C("spin").Integer("Position"), 4);
  // Text that is no position leaves it.
  Host().Type(H("edtCopies"), "many");
  Settle();
  // 'many' is no integer, so the position stays 4.
  EXPECT_EQ(C("spin").Integer("Position"), 4);
}

TEST_F(DialogWindowTest, AnUpDownFollowsTheModelBothWays) {
  Open(Copies());
  // The engine sets the position (a field rule): the edit shows it.
  C("spin").SetInteger("Position", 2);
  // The model's new position is written both into the edit control and into the edit component's
  // Text.
  EXPECT_EQ(Host().Text(H("edtCopies")), "2");
  EXPECT_EQ(C("edtCopies").Text("Text"), "2");
  // The engine fills the edit (its variable): the up-down takes it.
  C("edtCopies").Set("Text", "5");
  // Text '5' set on the edit becomes the up-down's position; lowering Max to 4 then pulls the
  // position on the screen down to 4.
  EXPECT_EQ(C("spin").Integer("Position"), 5);
  C("spin").SetInteger("Max", 4);
  EXPECT_EQ(Host().Position(H("spin")), 4);
  // Without its edit it steps alone.
  C("spin").Set("Associate", "");
  // Clearing Associate unlinks the buddy on the host as well.
  EXPECT_EQ(Host().BuddyOf(H("spin")), 0u);
}

// ---- pictures on buttons ------------------------------------------------------------------

TEST_F(DialogWindowTest, ButtonsShowTheirPicture) {
  // A PNG from the simulated pictures, for the buttons that take an Image rather than a Glyph.
  const std::string png(platform::sim::TestPicture("png_rgba8.png"));
  struct Case {
    const char* what;
    std::string object;
    int width;  // of the picture shown; 0: none
  };
  // 2 when NumGlyphs = 2 splits the 4-pixel-wide bitmap, 4 when the whole bitmap is one glyph, 0
  // where only a non-empty picture is checked, and -1 where the button must show nothing, even for
  // a glyph that does not decode.
  const Case cases[] = {
      {"bit button: the first of two glyphs", "object btn: TBitBtn\n    NumGlyphs = 2\n" + Data("Glyph", Counted(TwoGlyphs())), 2},
      {"one glyph is the whole bitmap", "object btn: TBitBtn\n" + Data("Glyph", Counted(TwoGlyphs())), 4},
      {"speed button", "object btn: TSpeedButton\n    NumGlyphs = 2\n" + Data("Glyph", Counted(TwoGlyphs())), 2},
      {"aero button", "object btn: TAeroButton\n" + Data("Image", Named("TPngImage", png)), 0},
      {"aero back button", "object btn: TAeroBackButton\n" + Data("Image", Named("TPngImage", png)), 0},
      {"aero PNG button", "object btn: TAeroPngButton\n" + Data("Image", Named("TPngImage", png)), 0},
      {"bitmap button", "object btn: TRzBmpButton\n" + Data("Bitmaps.Up", Named("TBitmap", Counted(TwoGlyphs()))), 4},
      {"a glyph that is no picture", "object btn: TBitBtn\n" + Data("Glyph", Counted("BM broken")), -1},
      {"no glyph", "object btn: TBitBtn\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open("  " + c.object + "    Caption = 'Go'\n  end\n");
    const platform::Picture shown = Host().PictureOf(H("btn"));
    if (c.width < 0) {
      EXPECT_TRUE(shown.Empty());
    } else if (c.width == 0) {
      EXPECT_FALSE(shown.Empty());
    } else {
      EXPECT_EQ(shown.width, c.width);
      EXPECT_EQ(shown.height, 2);
    }
  }
}

TEST_F(DialogWindowTest, AGlyphIsTransparentWhereItHasTheColourOfTheLowerLeftPixel) {
  Open("  object btn: TBitBtn\n    NumGlyphs = 2\n" + Data("Glyph", Counted(TwoGlyphs())) + "  end\n");
  const platform::Picture glyph = Host().PictureOf(H("btn"));
  ASSERT_EQ(glyph.pixels.size(), 4u);
  EXPECT_EQ(glyph.pixels[0], 0xFFFF0000u);  // red, opaque
  // Pixels 1 to 3 have the magenta of the glyph's lower-left corner, so their top byte, the alpha,
  // is 0.
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(glyph.pixels[i] >> 24, 0u) << i;
}

// ---- animations ---------------------------------------------------------------------------

TEST_F(DialogWindowTest, AnAnimationOpensItsVideoAndPlaysWhenActive) {
  // One file that starts like an AVI and one that does not, so the cases can tell an opened video
  // from a failed one.
  ASSERT_EQ(machine.Files().WriteWholeFile("C:\\Setup\\spin.avi", kAviHeader), platform::kSuccess);
  ASSERT_EQ(machine.Files().WriteWholeFile("C:\\Setup\\notes.txt", "not a video"), platform::kSuccess);
  struct Case {
    const char* properties;
    std::optional<platform::CommonAnimation> common;
    const char* file;
    bool playing;
  };
  // CommonAVI picks a common animation even when FileName is also set, and then no file is
  // reported. Playing needs both Active = True and something opened: text that is no video, a
  // missing file and no source at all leave file empty and nothing playing.
  const Case cases[] = {
      {"CommonAVI = aviCopyFiles\n    Active = True\n", platform::CommonAnimation::CopyFiles, "", true},
      {"CommonAVI = aviEmptyRecycle\n", platform::CommonAnimation::EmptyRecycle, "", false},
      {"CommonAVI = aviFindFolder\n    FileName = 'C:\\Setup\\spin.avi'\n", platform::CommonAnimation::FindFolder, "", false},
      {"FileName = 'C:\\Setup\\spin.avi'\n    Active = True\n", std::nullopt, "C:\\Setup\\spin.avi", true},
      // What does not open leaves the control empty, and no error.
      {"FileName = 'C:\\Setup\\notes.txt'\n    Active = True\n", std::nullopt, "", false},
      {"FileName = 'C:\\Setup\\missing.avi'\n    Active = True\n", std::nullopt, "", false},
      {"Active = True\n", std::nullopt, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties);
    Open(std::string("  object video: TAnimate\n    ") + c.properties + "  end\n");
    const platform::sim::SimAnimation a = Host().AnimationOf(H("video"));
    EXPECT_EQ(a.common, c.common);
    EXPECT_EQ(a.file, c.file);
    EXPECT_EQ(a.playing, c.playing);
  }
}

TEST_F(DialogWindowTest, PreparingStartsAnAnimation) {
  // Without Active the animation starts stopped; the binding's Prepare is what starts it.
  Open("  object video: TAnimate\n    CommonAVI = aviCopyFile\n  end\n");
  EXPECT_FALSE(Host().AnimationOf(H("video")).playing);
  binding->Prepare();
  EXPECT_TRUE(Host().AnimationOf(H("video")).playing);
}

// ---- bevels and shapes ------------------------------------------------------------------

TEST_F(DialogWindowTest, BevelsAndShapesAreDrawnAsTheirPropertiesSay) {
  using B = platform::BevelShape;
  struct BevelCase {
    const char* properties;
    platform::BevelSpec spec;
  };
  // The default is a Box bevel, not raised; bsRaised sets the second field.
  const BevelCase bevels[] = {
      {"", {B::Box, false}},
      {"Shape = bsTopLine\n", {B::TopLine, false}},
      {"Shape = bsFrame\n    Style = bsRaised\n", {B::Frame, true}},
      {"Shape = bsRightLine\n", {B::RightLine, false}},
      {"Shape = bsSpacer\n", {B::Spacer, false}},
  };
  for (const BevelCase& c : bevels) {
    SCOPED_TRACE(c.properties);
    Open(std::string("  object bevel: TBevel\n    ") + c.properties + "  end\n");
    EXPECT_EQ(Host().BevelOf(H("bevel")), c.spec);
  }

  using S = platform::ShapeKind;
  struct ShapeCase {
    const char* properties;
    platform::ShapeSpec spec;
  };
  // Colours come out with red in the low byte: clRed gives 0x0000FF, clNavy 0x800000, and 14737632
  // is 0xE0E0E0. bsClear clears the filled flag, and psClear gives a pen width of 0, unlike
  // Pen.Width = 0.
  const ShapeCase shapes[] = {
      {"", {S::Rectangle, 0xFFFFFF, true, 0x000000, 1}},
      {"Shape = stCircle\n    Brush.Color = clRed\n    Pen.Color = clNavy\n    Pen.Width = 3\n",
       {S::Circle, 0x0000FF, true, 0x800000, 3}},
      {"Shape = stRoundSquare\n    Brush.Style = bsClear\n", {S::RoundSquare, 0xFFFFFF, false, 0x000000, 1}},
      {"Shape = stEllipse\n    Pen.Style = psClear\n    Brush.Color = 14737632\n", {S::Ellipse, 0xE0E0E0, true, 0x000000, 0}},
      // A pen of width 0 still draws its pixel.
      {"Shape = stRoundRect\n    Pen.Width = 0\n", {S::RoundRect, 0xFFFFFF, true, 0x000000, 1}},
  };
  for (const ShapeCase& c : shapes) {
    SCOPED_TRACE(c.properties);
    Open(std::string("  object dot: TShape\n    ") + c.properties + "  end\n");
    EXPECT_EQ(Host().ShapeOf(H("dot")), c.spec);
  }
}

TEST_F(DialogWindowTest, BevelsAndShapesFollowTheModelAndAShapeClickIsItsMouseUp) {
  // Only the shape gets a handler, a mouse-up one, so its click is what must reach the binding.
  Open("  object bevel: TBevel\n  end\n  object dot: TShape\n    Tag = 5\n    OnMouseUp = Shape1MouseUp\n  end\n");
  C("bevel").Set("Shape", "bsBottomLine");
  C("bevel").Set("Style", "bsRaised");
  EXPECT_EQ(Host().BevelOf(H("bevel")), (platform::BevelSpec{platform::BevelShape::BottomLine, true}));
  // clYellow reads 0x00FFFF, with red and green in the low two bytes.
  C("dot").Set("Brush.Color", "clYellow");
  C("dot").Set("Pen.Style", "psClear");
  EXPECT_EQ(Host().ShapeOf(H("dot")).brush, 0x00FFFFu);
  EXPECT_EQ(Host().ShapeOf(H("dot")).penWidth, 0);
  // A plain click on the shape is delivered as its OnMouseUp and shows as pressedName 'dot'.
  Host().Click(H("dot"));
  Settle();
  EXPECT_EQ(binding->pressedName, "dot");
}

// ---- labels that size themselves ----------------------------------------------------------

TEST_F(DialogWindowTest, ALabelTakesTheRoomOfItsCaption) {
  struct Case {
    const char* properties;
    platform::Rect bounds;  // on the screen: 7 pixels a character, 13 a line of the dialog font
  };
  // At 7 pixels a character 'Setup' is 35 wide and '&Next' 28, the ampersand taking no room; the
  // lines 'a' and 'bb' take the wider, 14, by 26. Right-justified, the label keeps its right edge:
  // 100 + 200 - 35 = 265; centred, it keeps its middle: 100 + (200 - 35) / 2 = 182.
  const Case cases[] = {
      {"Caption = 'Setup'\n", {100, 50, 35, 13}},
      {"Caption = '&Next'\n", {100, 50, 28, 13}},
      {"Caption = 'a'#13#10'bb'\n", {100, 50, 14, 26}},
      {"Caption = ''\n", {100, 50, 0, 13}},
      {"Caption = 'Setup'\n    Alignment = taRightJustify\n", {265, 50, 35, 13}},
      {"Caption = 'Setup'\n    Alignment = taCenter\n", {182, 50, 35, 13}},
      // Wrapped words keep the width; the lines decide the height.
      {"Caption = 'one two three four'\n    WordWrap = True\n    Width = 70\n", {100, 50, 70, 26}},
      {"Caption = 'Setup'\n    Font.Height = -16\n    ParentFont = False\n", {100, 50, 35, 20}},
      {"Caption = 'Setup'\n    AutoSize = False\n", {100, 50, 200, 40}},
  };
  // Of the other cases, 'one two three four' at 70 pixels fits 10 characters a line, so 'one two'
  // and 'three four' make two lines, 26 high; Font.Height -16 gives a 20-pixel line; AutoSize
  // False keeps the designed 200 by 40.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties);
    Open(std::string("  object lbl: TLabel\n    Left = 100\n    Top = 50\n    Width = 200\n    Height = 40\n    ") +
         c.properties + "  end\n");
    EXPECT_EQ(Host().Bounds(H("lbl")), c.bounds);
    // The computed bounds are written back into the model; at 96 pixels an inch on both sides the
    // model's numbers equal the screen's.
    EXPECT_EQ(C("lbl").Integer("Left"), c.bounds.left);
    EXPECT_EQ(C("lbl").Integer("Width"), c.bounds.width);
    EXPECT_EQ(C("lbl").Integer("Height"), c.bounds.height);
  }
}

// With no glow drawn a glowing label is bold, in the form's font or its own.
TEST_F(DialogWindowTest, AGlowingLabelIsBold) {
  // The form argument makes the form's font Tahoma; own has an Arial font of its own, and plain is
  // an ordinary label, so bold must come only from the glow labels.
  Open("  object glow: TGlowLabel\n    Caption = 'Welcome'\n  end\n"
       "  object own: TGlowLabel\n    Caption = 'Setup'\n    ParentFont = False\n    Font.Name = 'Arial'\n"
       "    Font.Height = -16\n  end\n"
       "  object plain: TLabel\n    Caption = 'Setup'\n  end\n",
       "", "  Font.Name = 'Tahoma'\n");
  EXPECT_TRUE(Host().Font(H("glow")).bold);
  EXPECT_EQ(Host().Font(H("glow")).name, "Tahoma");
  EXPECT_TRUE(Host().Font(H("own")).bold);
  EXPECT_EQ(Host().Font(H("own")).name, "Arial");
  EXPECT_FALSE(Host().Font(H("plain")).bold);
}

TEST_F(DialogWindowTest, ALabelFollowsItsCaptionInDesignPixels) {
  // A 120-pixel-an-inch screen against the form's 96, so design pixels scale by 1.25: Left 80
  // becomes 100, Top 40 becomes 50, Width 120 becomes 150.
  platform::sim::OsProfile p = platform::sim::profiles::Windows7Sp1();
  p.dpi = 120;
  machine.SetProfile(p);
  Open("  object lbl: TLabel\n    Left = 80\n    Top = 40\n    Caption = 'Setup'\n    Alignment = taRightJustify\n"
       "    Width = 120\n  end\n");
  // On the screen 100 + 150 - 35 and 35 wide; in the design, at 96 pixels an inch.
  EXPECT_EQ(Host().Bounds(H("lbl")), (platform::Rect{215, 50, 35, 16}));
  // The screen width 35 is 35 * 96 / 120 = 28 in design pixels, and the screen left 215 is 172.
  EXPECT_EQ(C("lbl").Integer("Width"), 28);
  EXPECT_EQ(C("lbl").Integer("Left"), 172);
  // 'Setup wizard' is 12 characters, 84 pixels; still right-aligned at 250, its left is 166, and
  // 84 * 96 / 120 = 67.2 is stored as 67.
  C("lbl").Set("Caption", "Setup wizard");
  EXPECT_EQ(Host().Bounds(H("lbl")), (platform::Rect{166, 50, 84, 16}));
  EXPECT_EQ(C("lbl").Integer("Width"), 67);
}

// ---- glass --------------------------------------------------------------------------------

constexpr platform::Colour kSystem = platform::kSystemColourBit;

TEST_F(DialogWindowTest, GlassOrWhatStandsInForIt) {
  using platform::ClientFill;
  // Glass 40 pixels deep at the top and 30 at the foot of the 400 by 300 client area.
  const std::string top = "  GlassFrame.Enabled = True\n  GlassFrame.Top = 40\n  GlassFrame.Bottom = 30\n";
  // The line along the last row of the top margin, y 39, blue in one case and grey in the other.
  const ClientFill blueLine{{0, 39, 400, 1}, 0xD6BFA9, platform::kDefaultColour};
  const ClientFill greyLine{{0, 39, 400, 1}, 0xDFDFDF, platform::kDefaultColour};
  // A painted margin in system colour 27, the colour the active window's margins get.
  auto margin = [](platform::Rect r) { return ClientFill{r, kSystem | 27, platform::kDefaultColour}; };
  struct Case {
    const char* what;
    platform::sim::OsProfile profile;
    std::string form;
    bool shown;
    bool captionHidden;
    std::vector<ClientFill> fills;
  };
  auto profile = [](platform::sim::OsProfile p, bool composition, bool themes) {
    p.desktopComposition = composition;
    p.visualThemes = themes;
    return p;
  };
  namespace profiles = platform::sim::profiles;
  // With composition the system shows the glass and nothing is painted. Without it but with themes
  // the margins are painted: top (0,0,400,40), foot (0,270,400,30) plus the blue line; sides of 8
  // and 12 give (0,0,8,300) and (388,0,12,300). Without themes, and on XP, only a grey line. The
  // caption is hidden only where glass or painted margins cover the top.
  const Case cases[] = {
      {"composition on: the system's glass", profiles::Windows7Sp1(), top, true, true, {}},
      {"no glass frame", profiles::Windows7Sp1(), "", false, false, {}},
      {"glass only at the foot keeps the caption", profiles::Windows7Sp1(),
       "  GlassFrame.Enabled = True\n  GlassFrame.Bottom = 30\n", true, false, {}},
      {"composition off with themes: painted margins and a blue line", profile(profiles::Windows7Sp1(), false, true), top,
       false, true, {margin({0, 0, 400, 40}), margin({0, 270, 400, 30}), blueLine}},
      {"a sheet of glass painted whole", profile(profiles::Windows7Sp1(), false, true),
       "  GlassFrame.Enabled = True\n  GlassFrame.SheetOfGlass = True\n", false, true, {margin({0, 0, 400, 300})}},
      {"side margins between top and foot", profile(profiles::Windows7Sp1(), false, true),
       "  GlassFrame.Enabled = True\n  GlassFrame.Left = 8\n  GlassFrame.Right = 12\n", false, false,
       {margin({0, 0, 8, 300}), margin({388, 0, 12, 300})}},
      {"no themes: a grey line only", profile(profiles::Windows7Sp1(), false, false), top, false, false, {greyLine}},
      {"XP: a grey line only", profiles::WindowsXpSp3(), top, false, false, {greyLine}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The profile is set before Open, so the window is created under it.
    machine.SetProfile(c.profile);
    Open("", "", c.form);
    const platform::sim::SimGlass glass = Host().GlassOf(window->Handle());
    EXPECT_EQ(glass.shown, c.shown);
    EXPECT_EQ(glass.captionHidden, c.captionHidden);
    EXPECT_EQ(glass.fills, c.fills);
  }
}

TEST_F(DialogWindowTest, GlassMarginsAreScaledToTheScreenAndPaintedForAnInactiveWindow) {
  platform::sim::OsProfile p = platform::sim::profiles::Windows7Sp1();
  p.desktopComposition = false;
  p.dpi = 120;
  machine.SetProfile(p);
  Open("", "", "  GlassFrame.Enabled = True\n  GlassFrame.Top = 40\n");
  // At 120 pixels an inch the 40-pixel top margin becomes 50 and the 400-pixel-wide client 500, in
  // the frame and in its painted fill alike.
  EXPECT_EQ(Host().GlassOf(window->Handle()).frame, (platform::GlassFrame{true, 0, 50, 0, 0, false}));
  EXPECT_EQ(Host().GlassOf(window->Handle()).fills.front().area, (platform::Rect{0, 0, 500, 50}));

  // A form laid out at 120 pixels an inch has its glass in those pixels, as its controls.
  Open("", "", "  PixelsPerInch = 120\n  GlassFrame.Enabled = True\n  GlassFrame.Top = 40\n");
  // A design already at 120 pixels an inch matches the screen, so 40 stays 40.
  EXPECT_EQ(Host().GlassOf(window->Handle()).frame.top, 40);

  // Activating no window deactivates the dialog; its painted margin then takes system colour 28,
  // and 27 again once the dialog is active.
  Host().ActivateByUser(0);
  Settle();
  EXPECT_EQ(Host().GlassOf(window->Handle()).fills.front().colour, kSystem | 28);
  Host().ActivateByUser(window->Handle());
  Settle();
  EXPECT_EQ(Host().GlassOf(window->Handle()).fills.front().colour, kSystem | 27);
}

TEST_F(DialogWindowTest, AWhiteFormUnderAGreyGlassLineIsTheButtonFace) {
  machine.SetProfile(platform::sim::profiles::WindowsXpSp3());
  Open("", "", "  Color = clWhite\n  GlassFrame.Enabled = True\n  GlassFrame.Top = 40\n");
  // On XP, where only a grey glass line is drawn, the white form becomes system colour 15, the
  // button face the test name speaks of; under Windows 7, with composition, the white stays.
  EXPECT_EQ(Host().BackgroundOf(window->Handle()), kSystem | 15);
  machine.SetProfile(platform::sim::profiles::Windows7Sp1());
  Open("", "", "  Color = clWhite\n  GlassFrame.Enabled = True\n  GlassFrame.Top = 40\n");
  EXPECT_EQ(Host().BackgroundOf(window->Handle()), 0xFFFFFFu);
}

// A single-choice list shows the item its ItemIndex names; its empty Selection (the
// items of a list that takes several) takes nothing away.
TEST_F(DialogWindowTest, ASingleChoiceListShowsItsDesignedItem) {
  // Three list kinds with ItemIndex 1; only the combo boxes have a text that shows the chosen
  // item.
  for (const std::string kind : {"TComboBox\n    Style = csDropDownList", "TComboBox", "TListBox"}) {
    SCOPED_TRACE(kind);
    Open("  object Sizes: " + kind + "\n    Left = 8\n    Top = 8\n    Width = 140\n    Height = 21\n" +
         "    Items.Strings = (\n      'Small'\n      'Medium'\n      'Large')\n    ItemIndex = 1\n  end\n");
    // The check follows Prepare, so the designed ItemIndex must survive the binding's preparation.
    binding->Prepare();
    EXPECT_EQ(Host().Selection(H("Sizes")), std::vector<int>{1});
    if (kind != "TListBox") {
      EXPECT_EQ(Host().Text(H("Sizes")), "Medium");
    }
  }
}

// The drive, folder, file, filter and shell controls list what the machine has.
TEST_F(DialogWindowTest, FolderAndFileControlsListWhatTheMachineHas) {
  // b is created before a and the files are written z, y, x, so the alphabetical order expected
  // below is not creation order.
  machine.Files().CreateFolderTree("C:\\Setup\\b");
  machine.Files().CreateFolderTree("C:\\Setup\\a");
  for (const char* name : {"z.txt", "y.log", "x.txt"}) machine.Files().AppendToFile(std::string("C:\\Setup\\") + name, "-");
  struct Case {
    std::string object;
    std::vector<std::string> items;
    std::vector<int> selected;
  };
  // A folder list indents each level by two spaces and selects the current folder; a mask keeps
  // matching files only; FileName selects its file; a filter lists its descriptions and selects
  // the first; a shell list gives folders before files; a Directory that is no path lists nothing.
  const Case cases[] = {
      {"TDirectoryListBox\n    Directory = 'C:\\Setup'", {"C:\\", "  Setup", "    a", "    b"}, {1}},
      {"TFileListBox\n    Directory = 'C:\\Setup'\n    Mask = '*.txt;*.TXT'", {"x.txt", "z.txt"}, {}},
      {"TFileListBox\n    Directory = 'C:\\Setup'\n    FileName = 'C:\\Setup\\y.log'", {"x.txt", "y.log", "z.txt"}, {1}},
      {"TFilterComboBox\n    Filter = 'Text files (*.txt)|*.txt|All files|*.*'", {"Text files (*.txt)", "All files"}, {0}},
      {"TPTShellCombo\n    Path = 'C:\\Setup\\a'", {"C:\\", "  Setup", "    a"}, {2}},
      {"TPTShellList\n    Path = 'C:\\Setup'", {"a", "b", "x.txt", "y.log", "z.txt"}, {}},
      {"TDirectoryListBox\n    Directory = 'not a path'", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    Open("  object View: " + c.object + "\n    Left = 8\n    Top = 8\n    Width = 200\n    Height = 120\n  end\n");
    EXPECT_EQ(Host().Items(H("View")), c.items);
    EXPECT_EQ(Host().Selection(H("View")), c.selected);
  }
  // Drives are listed in lower case with a colon, and the box's text is the chosen drive.
  Open("  object Drives: TDriveComboBox\n    Left = 8\n    Top = 8\n    Width = 200\n    Height = 21\n    Drive = 'C'\n  end\n");
  const std::vector<std::string> drives = Host().Items(H("Drives"));
  ASSERT_NE(std::find(drives.begin(), drives.end(), "c:"), drives.end());
  EXPECT_EQ(Host().Text(H("Drives")), "c:");
}

// A folder chosen in a folder list opens it, the linked file list follows, and the bound
// variable has the folder; a filter chosen sets the file list's mask.
TEST_F(DialogWindowTest, ChoosingAFolderOrAFilterMovesTheLinkedControls) {
  machine.Files().CreateFolderTree("C:\\Setup\\a");
  machine.Files().AppendToFile("C:\\Setup\\a\\one.txt", "-");
  machine.Files().AppendToFile("C:\\Setup\\a\\two.log", "-");
  Open("  object Folders: TDirectoryListBox\n    Left = 8\n    Top = 8\n    Width = 200\n    Height = 120\n"
       "    Directory = 'C:\\Setup'\n    FileList = Files\n    Hint = 'FOLDER'\n  end\n"
       "  object Files: TFileListBox\n    Left = 8\n    Top = 140\n    Width = 200\n    Height = 120\n"
       "    Directory = 'C:\\Setup'\n  end\n"
       "  object Types: TFilterComboBox\n    Left = 220\n    Top = 8\n    Width = 160\n    Height = 21\n"
       "    Filter = 'All|*.*|Logs|*.log'\n    FileList = Files\n  end\n");
  binding->Prepare();
  Host().Choose(H("Folders"), 2);  // "    a"
  Settle();
  EXPECT_EQ(C("Folders").Text("Directory"), "C:\\Setup\\a");
  // a has no subfolders, so the list ends with it.
  EXPECT_EQ(Host().Items(H("Folders")), (std::vector<std::string>{"C:\\", "  Setup", "    a"}));
  // The variable Hint names receives the chosen folder, and FileList = Files makes the file list
  // follow into a.
  EXPECT_EQ(store.GetVariable("FOLDER"), "C:\\Setup\\a");
  EXPECT_EQ(Host().Items(H("Files")), (std::vector<std::string>{"one.txt", "two.log"}));
  // Index 1 is the Logs filter; its mask *.log becomes the file list's Mask and leaves only
  // two.log.
  Host().Choose(H("Types"), 1);
  Settle();
  EXPECT_EQ(C("Files").Text("Mask"), "*.log");
  EXPECT_EQ(Host().Items(H("Files")), std::vector<std::string>{"two.log"});
  // Index 0 of the filtered list is two.log, and FileName holds its full path.
  Host().Choose(H("Files"), 0);
  Settle();
  EXPECT_EQ(C("Files").Text("FileName"), "C:\\Setup\\a\\two.log");
}

// The drive box and the shell box write the line the user chose, not the one shown
// before: their handler runs once the choice is in the model.
TEST_F(DialogWindowTest, ADropDownFolderViewWritesTheLineTheUserChose) {
  machine.SimFiles().AddDrive('D');
  machine.Files().CreateFolderTree("C:\\Setup\\a");
  struct Case {
    std::string object;
    std::string line;
    std::string written;
  };
  // Choosing 'd:' writes the drive's root 'd:\\'; choosing '  Setup' in the shell combo writes its
  // full path C:\\Setup.
  const Case cases[] = {
      {"TDriveComboBox\n    Drive = 'C'", "d:", "d:\\"},
      {"TPTShellCombo\n    Path = 'C:\\Setup\\a'", "  Setup", "C:\\Setup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    // CHOSEN is cleared for each case, so a value the previous case left cannot pass.
    store.Set("CHOSEN", "");
    Open("  object View: " + c.object + "\n    Left = 8\n    Top = 8\n    Width = 200\n    Height = 21\n" +
         "    Hint = 'CHOSEN'\n  end\n");
    binding->Prepare();
    // ChooseText picks the line by its text rather than its index.
    Host().ChooseText(H("View"), c.line);
    Settle();
    EXPECT_EQ(store.GetVariable("CHOSEN"), c.written);
  }
}

// A sheet of glass is black for the system's glass to show through; without desktop
// composition it takes the form's colour.
TEST_F(DialogWindowTest, ASheetOfGlassShowsTheFormWithoutComposition) {
  for (bool composition : {true, false}) {
    SCOPED_TRACE(composition);
    platform::sim::OsProfile p = platform::sim::profiles::Windows7Sp1();
    p.desktopComposition = composition;
    machine.SetProfile(p);
    Open("  object glass: TVistaGlass\n    Width = 80\n    Height = 40\n  end\n", "", "  Color = clWhite\n");
    EXPECT_EQ(Host().BackgroundOf(H("glass")), composition ? 0x000000u : 0xFFFFFFu);
  }
}

// ---- the feature tree ------------------------------------------------------------------

TEST_F(DialogWindowTest, TheFeatureTreeShowsWhatWillBeInstalledAndItsMenuChangesIt) {
  // A feature model with App, its sub-feature App\\Help and Locked; App and Locked start selected,
  // Help does not, and Locked carries the Locked mark.
  script::Script script;
  services::EngineMessages messages;
  ComponentModel features(machine, store, messages, script);
  features.DefineComponent("App", "", true);
  features.DefineComponent("App\\Help", "", false);
  features.DefineComponent("Locked", "", true);
  features.AddMark(ComponentModel::Mark::Locked, "Locked");
  // The run gets the features before Open builds the binding from it.
  run.features = &features;
  Open("  object Tree: TTreeView\n    Tag = 1\n    Left = 8\n    Top = 8\n    Width = 200\n    Height = 200\n  end\n");
  binding->Prepare();
  Settle();
  const WindowHandle tree = H("Tree");
  // Image indexes of all nodes, depth first, the order of the tree's lines: here App, App\\Help,
  // Locked.
  auto pictures = [&] {
    std::vector<int> images;
    std::function<void(platform::TreeNode)> walk = [&](platform::TreeNode parent) {
      for (platform::TreeNode n : Host().TreeChildren(tree, parent)) {
        images.push_back(Host().TreeNodeState(tree, n).image);
        walk(n);
      }
    };
    walk(0);
    return images;
  };
  // Image 1 goes with a selected feature, 0 with Help, which is not.
  EXPECT_EQ(pictures(), (std::vector<int>{1, 0, 1}));

  // A click on the selected node's picture opens the menu; the user takes the whole
  // feature with its sub-features.
  machine.SimUi().Answer({platform::sim::UiKind::Menu, 0, "Entire feature will be installed on local hard drive", ""});
  const platform::TreeNode app = Host().TreeChildren(tree, 0).front();
  // The answer was queued before the click, so the menu the click opens takes the whole-feature
  // entry and App\\Help becomes selected too.
  Host().ClickNode(tree, app, platform::TreeHit::Icon);
  Settle();
  EXPECT_EQ(pictures(), (std::vector<int>{1, 1, 1}));
  EXPECT_TRUE(features.IsComponentSelected("App\\Help"));

  // On a locked feature the menu does not open: no answer is taken.
  const platform::TreeNode locked = Host().TreeChildren(tree, 0).back();
  // An answer is queued here as well; Locked staying selected with the pictures unchanged shows
  // that no menu used it.
  machine.SimUi().Answer({platform::sim::UiKind::Menu, 0, "Do Not Install Component Only", ""});
  Host().ClickNode(tree, locked, platform::TreeHit::Icon);
  Settle();
  EXPECT_TRUE(features.IsComponentSelected("Locked"));
  EXPECT_EQ(pictures(), (std::vector<int>{1, 1, 1}));
}

}  // namespace
}  // namespace qv::ui
