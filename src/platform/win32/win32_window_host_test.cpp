/*
 * Builds one wizard-style page that holds every kind of control through the Win32 host, then
 * checks it against the real system: the class each control gets, the state read back after the
 * engine sets it, and the events that reach Pump when input is posted straight to the controls.
 * SetUp builds the page for each test and skips the test when no top window can be made. Most
 * tests call ShowAndSettle first, so the window is visible and its pending messages are handled
 * before they act. The tests reach under the host with H and raw messages to act as a user would.
 * Changes made by the engine itself must raise no events, so an empty Pump result is itself a
 * check.
 */
#include "platform/win32/win32_window_host.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "common/text.h"
#include "platform/win32/win32_test_pictures.h"
#include "platform/win32/win32_user_interface.h"
#include "platform/win32/win32_window_test_fixture.h"

namespace qv::platform::win32 {
namespace {

namespace opt = control_option;
using testing::Disc;

using testing::ClassOf;
using testing::H;

// Sets only id, text and enabled; the other MenuItem fields keep their defaults, so a caller that
// needs a separator or an image sets it on the result, as the system-menu and popup tests do.
MenuItem Item(int id, std::string text, bool enabled = true) {
  MenuItem item;
  item.id = id;
  item.text = std::move(text);
  item.enabled = enabled;
  return item;
}

// A wizard page with every kind of control, as the engine would mirror one.
struct Showcase {
  // Only the handles the tests touch are kept; the banner and the bottom rule stay local to
  // BuildShowcase. The struct is value-initialised, so any field not yet set is zero.
  WindowHandle window, heading, intro, group, typical, custom, folderLabel, folder, browse, password, desktopIcon,
      list, checks, combo, choice, progress, track, image, tree, files, licence, rich, line, back, next, cancel;
  // program is the top-level node, and help and samples are its children in that order, which the
  // TreeChildren checks expect.
  TreeNode program, help, samples;
};

// The window is made hidden, and controls are added in the order the Tab check depends on: folder
// is created just before browse. Child bounds are relative to the parent, as with the radio
// buttons inside the group box.
Showcase BuildShowcase(WindowHost& host) {
  Showcase s{};
  WindowSpec spec;
  spec.caption = "Photo Viewer Setup";
  spec.left = 60;
  spec.top = 40;
  spec.clientWidth = 640;
  spec.clientHeight = 460;
  spec.icon = Disc(32, 0xFF2E7D32);
  s.window = host.CreateTopWindow(spec);
  // Builds the ControlSpec in place as kind, bounds, text and options; text defaults to empty and
  // options to none.
  auto add = [&](WindowHandle parent, ControlKind kind, Rect r, std::string text = {}, uint32_t options = 0) {
    return host.CreateControl(parent, {kind, r, std::move(text), options});
  };
  WindowHandle w = s.window;
  // A white banner across the top, as wizard pages have.
  WindowHandle banner = add(w, ControlKind::Panel, {0, 0, 640, 58});
  // The picture test expects this background to show through the transparent pixel of the image
  // inside the banner.
  host.SetBackground(banner, 0xFFFFFF);
  s.heading = add(banner, ControlKind::Label, {16, 10, 500, 20}, "Choose components");
  // The first test reads this back as FW_BOLD in the system font and as bold from Font.
  host.SetFont(s.heading, {"", 8, true});
  s.intro = add(banner, ControlKind::Label, {28, 30, 520, 16}, "Choose which features of Photo Viewer you want to install.");
  // Centred, so a 2-pixel-wide picture in this 40-pixel control starts at column (40 - 2) / 2 =
  // 19, which the picture test samples.
  s.image = add(banner, ControlKind::Image, {590, 9, 40, 40}, "", opt::kCenterImage);
  host.SetPicture(s.image, Disc(32, 0xFF1565C0));
  s.line = add(w, ControlKind::Panel, {0, 58, 640, 1});
  host.SetBackground(s.line, 0xA0A0A0);

  s.group = add(w, ControlKind::GroupBox, {16, 68, 200, 70}, "Setup type");
  // Bounds are relative to the group box; Bounds returns {12, 20, 170, 20} unchanged.
  s.typical = add(s.group, ControlKind::RadioButton, {12, 20, 170, 20}, "&Typical");
  s.custom = add(s.group, ControlKind::RadioButton, {12, 42, 170, 20}, "C&ustom");
  // Typical starts checked, so the later click on Custom must clear it.
  host.SetChecked(s.typical, true);

  s.folderLabel = add(w, ControlKind::Label, {232, 70, 200, 16}, "&Destination folder:");
  s.folder = add(w, ControlKind::Edit, {232, 88, 300, 22}, "C:\\Program Files\\Photo Viewer");
  s.browse = add(w, ControlKind::Button, {540, 87, 84, 24}, "B&rowse...");
  // Text still reads back as the plain value despite the password option.
  s.password = add(w, ControlKind::Edit, {232, 116, 160, 22}, "secret", opt::kPassword);
  s.desktopIcon = add(w, ControlKind::CheckBox, {404, 118, 220, 20}, "Create a desktop &icon");
  host.SetChecked(s.desktopIcon, true);

  s.tree = add(w, ControlKind::TreeView, {16, 148, 200, 128}, "", opt::kCheckBoxes);
  // Parent 0 adds a node at the top level. Read back, the last two values are checked and
  // expanded: program is both, help is checked only, and samples is neither, so a click on its
  // check box turns it on.
  s.program = host.AddTreeNode(s.tree, 0, {"Photo Viewer", -1, -1, -1, true, true});
  s.help = host.AddTreeNode(s.tree, s.program, {"Help files", -1, -1, -1, true, false});
  s.samples = host.AddTreeNode(s.tree, s.program, {"Sample pictures", -1, -1, -1, false, false});

  s.list = add(w, ControlKind::ListBox, {232, 148, 120, 62});
  // The literal is split after \xe7 because a hex escape would otherwise also take the following
  // a, which is a hex digit.
  host.SetItems(s.list, {"English", "Deutsch", "Fran\xe7" "ais"});
  host.SetSelection(s.list, {0});
  s.checks = add(w, ControlKind::CheckListBox, {362, 148, 130, 62});
  host.SetItems(s.checks, {"JPEG pictures", "PNG pictures", "RAW pictures"});
  // Items 0 and 1 are checked and 2 is not, as the read-back test expects.
  host.SetItemChecked(s.checks, 0, true);
  host.SetItemChecked(s.checks, 1, true);
  // The edit text is given apart from the items, and a later SetItems keeps that text.
  s.combo = add(w, ControlKind::ComboBox, {502, 148, 122, 22}, "Photo Viewer");
  host.SetItems(s.combo, {"Photo Viewer", "Accessories"});
  s.choice = add(w, ControlKind::DropDownList, {502, 178, 122, 22});
  host.SetItems(s.choice, {"All users", "Only me"});
  // SetText on a drop-down list selects the matching item, so Selection reads {0}; a text with no
  // match later leaves no selection.
  host.SetText(s.choice, "All users");

  s.files = add(w, ControlKind::ListView, {232, 218, 392, 58});
  // The first column holds the item text, so SetSubItems fills only the second and third columns
  // and SubItems returns two cells.
  host.SetColumns(s.files, {{"File", 200}, {"Size", 80}, {"Folder", 100}});
  host.SetItems(s.files, {"viewer.exe", "viewer.chm"});
  host.SetSubItems(s.files, 0, {"1,204 KB", "bin"});
  host.SetSubItems(s.files, 1, {"312 KB", "help"});

  std::string licence;
  // Thirty lines overflow the 90-pixel memo, so it gets a scroll bar with more than a page below
  // the top, as the scroll test needs.
  for (int i = 1; i <= 30; ++i) licence += "Clause " + std::to_string(i) + ". The licensee may view photos.\r\n";
  s.licence = add(w, ControlKind::Memo, {16, 286, 300, 90}, licence, opt::kReadOnly | opt::kVerticalScroll | opt::kWordWrap);
  // Created empty and filled with RTF afterwards; Text later returns the plain text without the
  // formatting.
  s.rich = add(w, ControlKind::RichText, {324, 286, 300, 56}, "", opt::kReadOnly | opt::kWordWrap);
  host.SetRichText(s.rich,
                   "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Tahoma;}}\\f0\\fs16 Read the {\\b release notes} at "
                   "http://example.test/notes before you start.\\par}");
  s.track = add(w, ControlKind::TrackBar, {324, 346, 150, 30});
  host.SetRange(s.track, 0, 10);
  // The track starts at 4, so one Right key moves it to 5.
  host.SetPosition(s.track, 4);
  s.progress = add(w, ControlKind::ProgressBar, {482, 352, 142, 16});
  host.SetRange(s.progress, 0, 100);
  host.SetPosition(s.progress, 40);

  WindowHandle bottom = add(w, ControlKind::Panel, {0, 410, 640, 1});
  host.SetBackground(bottom, 0xA0A0A0);
  s.back = add(w, ControlKind::Button, {370, 422, 80, 25}, "< &Back");
  // The default and cancel options make Enter and Escape from other controls press Next and
  // Cancel.
  s.next = add(w, ControlKind::Button, {452, 422, 80, 25}, "&Next >", opt::kDefaultButton);
  s.cancel = add(w, ControlKind::Button, {544, 422, 80, 25}, "Cancel", opt::kCancelButton);
  return s;
}

// host_, Pump, Key and HoldOnScreen come from WindowHostFixture; Pump returns the events raised
// while messages were handled.
class Win32WindowHostTest : public testing::WindowHostFixture {
 protected:
  void SetUp() override {
    s_ = BuildShowcase(host_);
    // A skip in SetUp also skips the test body, so no test runs against zero handles.
    if (!s_.window) GTEST_SKIP() << "no windows without a display";
  }
  // Shown non-modal, then pumped so that the events of showing are gone before a test starts
  // acting.
  void ShowAndSettle() {
    host_.Show(s_.window, false);
    Pump();
  }

  Showcase s_{};
};

TEST_F(Win32WindowHostTest, MakesEveryKindOfControlWithTheSystemsClasses) {
  RECT client;
  GetClientRect(H(s_.window), &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 460);
  EXPECT_FALSE(host_.IsVisible(s_.window));  // made hidden
  struct Case {
    WindowHandle control;
    const char* className;
  } cases[] = {
      {s_.heading, "Static"},       {s_.folder, "Edit"},           {s_.licence, "Edit"},
      {s_.rich, "RichEdit20A"},     {s_.next, "Button"},           {s_.desktopIcon, "Button"},
      {s_.typical, "Button"},       {s_.group, "Button"},          {s_.list, "ListBox"},
      {s_.checks, "SysListView32"}, {s_.combo, "ComboBox"},        {s_.choice, "ComboBox"},
      {s_.progress, "msctls_progress32"}, {s_.track, "msctls_trackbar32"}, {s_.image, "Static"},
      {s_.tree, "SysTreeView32"},   {s_.files, "SysListView32"},
  };
  // Class names are compared without case, so the check holds however the system spells their
  // case.
  for (const auto& c : cases) EXPECT_TRUE(text::EqualsNoCase(ClassOf(c.control), c.className)) << c.className;
  // The radio buttons sit in their group box, and report to the window through it.
  EXPECT_EQ(GetParent(H(s_.typical)), H(s_.group));
  // The bounds come back relative to the group box, not the window.
  EXPECT_EQ(host_.Bounds(s_.typical), (Rect{12, 20, 170, 20}));

  // The controls are those of common controls 6, as the engine's are under its manifest:
  // the library of the version 6 assembly (whose copy under wine calls itself 5.81).
  HMODULE comctl = GetModuleHandleA("comctl32.dll");
  char file[MAX_PATH] = "";
  GetModuleFileNameA(comctl, file, MAX_PATH);
  DLLVERSIONINFO version{};
  version.cbSize = sizeof version;
  // The cast goes through void (*)() first, the form GCC's -Wcast-function-type does not warn
  // about.
  auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
      reinterpret_cast<void (*)()>(GetProcAddress(comctl, "DllGetVersion")));
  ASSERT_NE(getVersion, nullptr);
  getVersion(&version);
  // Either the loaded library reports major version 6, or its path lies in the side-by-side folder
  // of the version 6 assembly.
  EXPECT_TRUE(version.dwMajorVersion >= 6 || text::ContainsNoCase(file, "common-controls_6595b64144ccf1df_6.")) << file;

  // Controls use the system's dialog font unless given their own.
  auto faceOf = [](WindowHandle h) {
    LOGFONTA f{};
    // WM_GETFONT returns the control's HFONT, and GetObjectA copies its LOGFONTA.
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(H(h), WM_GETFONT, 0, 0)), sizeof f, &f);
    return f;
  };
  // The folder edit was given no font, so it shows the dialog font.
  EXPECT_STREQ(faceOf(s_.folder).lfFaceName, "MS Shell Dlg 2");
  EXPECT_EQ(faceOf(s_.heading).lfWeight, FW_BOLD);
  EXPECT_TRUE(host_.Font(s_.heading).bold);
}

TEST_F(Win32WindowHostTest, ReadsBackTheStateTheEngineSetAndRaisesNoEventsForIt) {
  ShowAndSettle();
  EXPECT_EQ(host_.Text(s_.window), "Photo Viewer Setup");
  EXPECT_EQ(host_.Text(s_.folder), "C:\\Program Files\\Photo Viewer");
  EXPECT_EQ(host_.Text(s_.password), "secret");
  EXPECT_TRUE(host_.IsChecked(s_.typical));
  EXPECT_FALSE(host_.IsChecked(s_.custom));
  // Text of a list box is its selected item.
  EXPECT_EQ(host_.Selection(s_.list), std::vector<int>{0});
  EXPECT_EQ(host_.Text(s_.list), "English");
  EXPECT_EQ(host_.Items(s_.checks), (std::vector<std::string>{"JPEG pictures", "PNG pictures", "RAW pictures"}));
  EXPECT_TRUE(host_.IsItemChecked(s_.checks, 1));
  EXPECT_FALSE(host_.IsItemChecked(s_.checks, 2));
  EXPECT_EQ(host_.Text(s_.choice), "All users");
  EXPECT_EQ(host_.Selection(s_.choice), std::vector<int>{0});
  EXPECT_EQ(host_.SubItems(s_.files, 1), (std::vector<std::string>{"312 KB", "help"}));
  EXPECT_EQ(host_.Position(s_.progress), 40);
  EXPECT_EQ(host_.Position(s_.track), 4);
  EXPECT_EQ(host_.Text(s_.rich), "Read the release notes at http://example.test/notes before you start.");
  // Parent 0 asks for the top-level nodes.
  EXPECT_EQ(host_.TreeChildren(s_.tree, 0), std::vector<TreeNode>{s_.program});
  EXPECT_EQ(host_.TreeChildren(s_.tree, s_.program), (std::vector<TreeNode>{s_.help, s_.samples}));
  TreeNodeSpec help = host_.TreeNodeState(s_.tree, s_.help);
  EXPECT_EQ(help.text, "Help files");
  EXPECT_TRUE(help.checked);
  EXPECT_FALSE(host_.TreeNodeState(s_.tree, s_.samples).checked);
  EXPECT_TRUE(host_.TreeNodeState(s_.tree, s_.program).expanded);
  Rect node = host_.TreeNodeBounds(s_.tree, s_.samples);
  EXPECT_GT(node.width, 0);
  // samples was added after help under the same parent, so it lies lower.
  EXPECT_GT(node.top, host_.TreeNodeBounds(s_.tree, s_.help).top);

  // Changes of the engine: none of them is the user's doing.
  host_.SetText(s_.folder, "D:\\Apps");
  // Each of these calls would raise an event if the user had made the same change; the empty Pump
  // below shows that none does.
  host_.SetChecked(s_.custom, true);
  host_.SetSelection(s_.list, {2});
  host_.SetItemChecked(s_.checks, 2, true);
  host_.SetSelection(s_.files, {1});
  host_.SelectTreeNode(s_.tree, s_.samples);
  host_.UpdateTreeNode(s_.tree, s_.samples, {"Sample pictures", -1, -1, -1, true, false});
  host_.SetPosition(s_.track, 7);
  host_.SetItems(s_.combo, {"a", "b"});
  host_.SetSelection(s_.choice, {1});
  host_.SetMaxLength(s_.folder, 5);
  host_.SetReadOnly(s_.folder, true);
  EXPECT_TRUE(Pump().empty());
  EXPECT_EQ(host_.Text(s_.folder), "D:\\Apps");
  // The limit of 5 leaves the existing 7-character text whole; it bounds only what is typed
  // afterwards.
  EXPECT_EQ(host_.MaxLength(s_.folder), 5);
  EXPECT_TRUE(host_.IsReadOnly(s_.folder));
  EXPECT_EQ(host_.Text(s_.combo), "Photo Viewer");  // new items, the text kept
  // Selecting index 1 of the drop-down list also sets its text.
  EXPECT_EQ(host_.Text(s_.choice), "Only me");
  EXPECT_TRUE(host_.IsItemChecked(s_.checks, 2));
  EXPECT_EQ(host_.Selection(s_.files), std::vector<int>{1});
  // Text of a tree is the text of its selected node.
  EXPECT_EQ(host_.Text(s_.tree), "Sample pictures");
  EXPECT_TRUE(host_.TreeNodeState(s_.tree, s_.samples).checked);
  host_.SetText(s_.choice, "Nobody");
  // No item matches, so the selection becomes empty rather than staying on the old item.
  EXPECT_TRUE(host_.Selection(s_.choice).empty());

  host_.SetVisible(s_.browse, false);
  host_.SetEnabled(s_.next, false);
  EXPECT_FALSE(host_.IsVisible(s_.browse));
  EXPECT_FALSE(host_.IsEnabled(s_.next));
  host_.SetBounds(s_.back, {300, 420, 90, 26});
  EXPECT_EQ(host_.Bounds(s_.back), (Rect{300, 420, 90, 26}));
  host_.RemoveTreeNode(s_.tree, s_.help);
  EXPECT_EQ(host_.TreeChildren(s_.tree, s_.program), std::vector<TreeNode>{s_.samples});
  // Node 0 stands for the whole tree, so every node goes.
  host_.RemoveTreeNode(s_.tree, 0);
  EXPECT_TRUE(host_.TreeChildren(s_.tree, 0).empty());
  EXPECT_TRUE(Pump().empty());

  // Destroying the top window also destroys its children: the host forgets the folder and the
  // system no longer has it.
  host_.Destroy(s_.window);
  EXPECT_FALSE(host_.Exists(s_.window));
  EXPECT_FALSE(host_.Exists(s_.folder));
  EXPECT_FALSE(IsWindow(H(s_.folder)));
}

TEST_F(Win32WindowHostTest, WhatTheUserDoesArrivesThroughTheMessageLoop) {
  ShowAndSettle();
  struct Case {
    const char* what;
    // act makes the input, kind and control give the first event expected, and check tests the
    // state afterwards.
    std::function<void()> act;
    WindowEventKind kind;
    WindowHandle control;
    std::function<void()> check;
  } cases[] = {
      {"click a check box", [&] { PostMessageA(H(s_.desktopIcon), BM_CLICK, 0, 0); }, WindowEventKind::Click,
       s_.desktopIcon, [&] { EXPECT_FALSE(host_.IsChecked(s_.desktopIcon)); }},
      {"click a radio button in a group box", [&] { PostMessageA(H(s_.custom), BM_CLICK, 0, 0); },
       WindowEventKind::Click, s_.custom, [&] {
         // Checking Custom clears Typical, which BuildShowcase had set.
         EXPECT_TRUE(host_.IsChecked(s_.custom));
         EXPECT_FALSE(host_.IsChecked(s_.typical));
       }},
      {"type into an edit", [&] { SendMessageA(H(s_.folder), WM_CHAR, 'x', 1); }, WindowEventKind::Change, s_.folder,
       [] {}},
      {"pick in a list", [&] { host_.Focus(s_.list); Key(s_.list, VK_DOWN); }, WindowEventKind::Select, s_.list,
       [&] { EXPECT_EQ(host_.Selection(s_.list), std::vector<int>{1}); }},
      {"slide", [&] { host_.Focus(s_.track); Key(s_.track, VK_RIGHT); }, WindowEventKind::Change, s_.track,
       [&] { EXPECT_EQ(host_.Position(s_.track), 5); }},
      {"check a list item", [&] {
         LVITEMA item{};
         item.stateMask = LVIS_STATEIMAGEMASK;
         item.state = INDEXTOSTATEIMAGEMASK(2);
         // State image 2 is the checked box of a list view with check boxes.
         SendMessageA(H(s_.checks), LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&item));
       }, WindowEventKind::ItemCheck, s_.checks, [&] { EXPECT_TRUE(host_.IsItemChecked(s_.checks, 2)); }},
      {"the context-menu key in the tree", [&] { host_.Focus(s_.tree); Key(s_.tree, VK_APPS); },
       WindowEventKind::KeyUp, s_.tree, [] {}},
      {"close box", [&] { PostMessageA(H(s_.window), WM_CLOSE, 0, 0); }, WindowEventKind::CloseRequest, 0,
       [&] { EXPECT_TRUE(IsWindowVisible(H(s_.window))); }},
      {"Enter in the edit", [&] { host_.Focus(s_.folder); Key(s_.folder, VK_RETURN); }, WindowEventKind::Click,
       s_.next, [] {}},
      {"Enter on a focused button", [&] { host_.Focus(s_.back); Key(s_.back, VK_RETURN); }, WindowEventKind::Click,
       s_.back, [] {}},
      {"Escape", [&] { host_.Focus(s_.folder); Key(s_.folder, VK_ESCAPE); }, WindowEventKind::Click, s_.cancel,
       [] {}},
  };
  // Pump is called before acting to drop leftovers. Only the first event of the expected kind is
  // checked, since one action can raise several events.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Pump();
    c.act();
    auto events = Pump();
    auto it = std::find_if(events.begin(), events.end(), [&](const WindowEvent& e) { return e.kind == c.kind; });
    ASSERT_NE(it, events.end());
    EXPECT_EQ(it->control, c.control);
    EXPECT_EQ(it->window, s_.window);
    c.check();
  }
  // Tab moves on in the order of creation, into and out of containers.
  host_.Focus(s_.folder);
  // Focus is settled first, so the Tab starts from folder.
  Pump();
  Key(s_.folder, VK_TAB);
  Pump();
  // browse was created right after folder, so it comes next.
  EXPECT_EQ(host_.FocusedControl(), s_.browse);
  // Enter with the default button disabled presses nothing.
  host_.SetEnabled(s_.next, false);
  // With Next disabled, Enter from the edit has no default button to press.
  host_.Focus(s_.folder);
  Pump();
  Key(s_.folder, VK_RETURN);
  for (const auto& e : Pump()) EXPECT_NE(e.kind, WindowEventKind::Click);
}

TEST_F(Win32WindowHostTest, ATreeReportsClicksOnItsPartsAndItsCheckBoxes) {
  ShowAndSettle();
  // Find the check box of a node: the point left of its text where the tree says so.
  Rect text = host_.TreeNodeBounds(s_.tree, s_.samples);
  // The search runs left from the text edge until the tree's hit test reports its state icon;
  // stateX stays -1 if none is found, and the assert stops the test.
  int y = text.top + text.height / 2, stateX = -1;
  for (int x = text.left - 1; x >= 0 && stateX < 0; --x) {
    TVHITTESTINFO hit{};
    hit.pt = {x, y};
    SendMessageA(H(s_.tree), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.flags & TVHT_ONITEMSTATEICON) stateX = x;
  }
  ASSERT_GE(stateX, 0);
  auto click = [&](int x) {
    // A posted message carries the cursor's place, which the tree's click report uses.
    POINT screen{x, y};
    ClientToScreen(H(s_.tree), &screen);
    SetCursorPos(screen.x, screen.y);
    // Both messages are posted, so they are handled inside the following Pump, like real input.
    PostMessageA(H(s_.tree), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageA(H(s_.tree), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  };
  // samples starts unchecked, so this click must check it and report ItemCheck as well as MouseUp.
  click(stateX);
  auto events = Pump();
  auto mouse = std::find_if(events.begin(), events.end(), [](auto& e) { return e.kind == WindowEventKind::MouseUp; });
  auto check = std::find_if(events.begin(), events.end(), [](auto& e) { return e.kind == WindowEventKind::ItemCheck; });
  ASSERT_NE(mouse, events.end());
  EXPECT_EQ(mouse->hit, TreeHit::StateIcon);
  EXPECT_EQ(mouse->node, s_.samples);
  // Button 1 is the left button posted by click.
  EXPECT_EQ(mouse->button, 1);
  ASSERT_NE(check, events.end());
  EXPECT_EQ(check->node, s_.samples);
  EXPECT_TRUE(host_.TreeNodeState(s_.tree, s_.samples).checked);

  // Four pixels inside the text is on the label, away from the check box, so the click selects the
  // node.
  click(text.left + 4);
  events = Pump();
  auto select = std::find_if(events.begin(), events.end(), [](auto& e) { return e.kind == WindowEventKind::Select; });
  ASSERT_NE(select, events.end());
  EXPECT_EQ(select->node, s_.samples);
  EXPECT_EQ(host_.SelectedTreeNode(s_.tree), s_.samples);
}

TEST_F(Win32WindowHostTest, AReadOnlyMemoScrolledToItsEndShowsItsBottom) {
  ShowAndSettle();
  ScrollState s = host_.VerticalScroll(s_.licence);
  EXPECT_TRUE(s.bar);
  // More than one page lies below the current position before scrolling.
  EXPECT_GT(s.max - s.position, s.page);
  // A single-line edit has no vertical bar.
  EXPECT_FALSE(host_.VerticalScroll(s_.folder).bar);
  PostMessageA(H(s_.licence), WM_VSCROLL, SB_BOTTOM, 0);
  auto events = Pump();
  ASSERT_FALSE(events.empty());
  // The scroll is the last event raised by the posted SB_BOTTOM.
  EXPECT_EQ(events.back().kind, WindowEventKind::Scroll);
  s = host_.VerticalScroll(s_.licence);
  // After scrolling to the bottom, no more than one page remains.
  EXPECT_LE(s.max - s.position, s.page);
}

TEST_F(Win32WindowHostTest, TheWindowsFrameReportsTheSystemMenuAndMinimising) {
  ShowAndSettle();
  MenuItem about = Item(1025, "&About Quorvane Wizard...");
  about.image = Disc(16, 0xFF1565C0);
  // closeEnabled false greys Close, and the extra item goes into the system menu under its own id.
  host_.SetSystemMenu(s_.window, {about}, false);
  HMENU menu = GetSystemMenu(H(s_.window), FALSE);
  char text[128] = "";
  GetMenuStringA(menu, 1025, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&About Quorvane Wizard...");
  EXPECT_TRUE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
  // A system command with the extra item's id comes back as exactly one MenuCommand carrying that
  // id.
  PostMessageA(H(s_.window), WM_SYSCOMMAND, 1025, 0);
  auto events = Pump();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, WindowEventKind::MenuCommand);
  EXPECT_EQ(events[0].item, 1025);

  host_.Minimize(s_.window);  // the engine's own doing
  EXPECT_TRUE(host_.IsMinimized(s_.window));
  // Minimising by the engine raises no event.
  EXPECT_TRUE(Pump().empty());
  host_.Restore(s_.window);
  EXPECT_FALSE(host_.IsMinimized(s_.window));
  // Minimising through the system command, as the user would, raises Minimized first.
  PostMessageA(H(s_.window), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  events = Pump();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].kind, WindowEventKind::Minimized);
}

TEST_F(Win32WindowHostTest, AModalWindowDisablesTheOthersUntilItsModalTimeEnds) {
  ShowAndSettle();
  WindowSpec spec;
  spec.caption = "Question";
  spec.clientWidth = 200;
  spec.clientHeight = 100;
  spec.owner = s_.window;
  WindowHandle front = host_.CreateTopWindow(spec);
  // Show with modal true returns at once: the test goes on while the owner stays disabled, so the
  // modal time is a state, not a nested loop.
  host_.Show(front, true);
  EXPECT_FALSE(host_.IsEnabled(s_.window));
  host_.EndModal(front);
  EXPECT_TRUE(host_.IsEnabled(s_.window));
  // EndModal enables the owner again but leaves the front window shown.
  EXPECT_TRUE(host_.IsVisible(front));
  host_.Show(front, true);
  // Hiding a modal window ends its modal time as well.
  host_.Hide(front);
  EXPECT_TRUE(host_.IsEnabled(s_.window));
  host_.Destroy(front);
}

TEST_F(Win32WindowHostTest, APictureIsDrawnWithItsTransparency) {
  // Two pixels wide and one high: the first is expected to draw red, the second to be transparent.
  host_.SetPicture(s_.image, Picture{2, 1, {0xFFFF0000, 0x00000000}});
  host_.SetBounds(s_.image, {590, 9, 40, 40});
  ShowAndSettle();
  // Paints every child now, so GetPixel reads the finished drawing.
  RedrawWindow(H(s_.window), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  HDC dc = GetDC(H(s_.image));
  // Centred in the 40 by 40 control.
  COLORREF drawn = GetPixel(dc, 19, 19), behind = GetPixel(dc, 20, 19);
  ReleaseDC(H(s_.image), dc);
  // GetPixel returns CLR_INVALID when the screen cannot be read back, as without a real display.
  if (drawn == CLR_INVALID) GTEST_SKIP() << "the screen cannot be read";
  EXPECT_EQ(drawn, RGB(255, 0, 0));
  EXPECT_EQ(behind, RGB(255, 255, 255));  // the white banner shows through
}

TEST_F(Win32WindowHostTest, APopupMenuGivesTheItemChosen) {
  ShowAndSettle();
  MenuItem line;
  line.separator = true;
  std::vector<MenuItem> items = {Item(1, "&Entire feature will be installed"), Item(2, "Will be &installed"), line,
                                 Item(4, "Entire feature will be &unavailable", false)};
  // The user answers from a timer that runs inside the menu's own loop.
  static UINT_PTR timer;
  // Statics, since Press is a plain TIMERPROC and cannot capture the loop's locals.
  static int presses;
  struct Keys {
    static void CALLBACK Press(HWND, UINT, UINT_PTR, DWORD) {
      HWND menu = FindWindowA("#32768", nullptr);
      // The menu may not be open yet; returning leaves the timer running so Press tries again 50
      // ms later.
      if (!menu) return;
      KillTimer(nullptr, timer);
      for (int i = 0; i < presses; ++i) PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
      // With no presses, Escape closes the menu without a choice.
      PostMessageA(menu, WM_KEYDOWN, presses ? VK_RETURN : VK_ESCAPE, 0);
    }
  };
  struct Case {
    int presses;
    int chosen;
  } cases[] = {{2, 2}, {0, 0}};
  for (const auto& c : cases) {
    presses = c.presses;
    // A thread timer with no window, so its callback runs in the menu's own message loop.
    timer = SetTimer(nullptr, 0, 50, Keys::Press);
    EXPECT_EQ(host_.ShowPopupMenu(s_.tree, 10, 10, items), c.chosen) << c.presses;
    // Killed again in case the menu never opened and Press never found it.
    KillTimer(nullptr, timer);
  }
}

TEST_F(Win32WindowHostTest, TheTrayIconReportsClicksAndTheTaskbarFailsQuietly) {
  ShowAndSettle();
  host_.ShowTrayIcon(Disc(16, 0xFF2E7D32), "Photo Viewer Setup");
  if (!host_.TrayIconVisible()) GTEST_SKIP() << "no notification area";
  // The host's hidden tray window is found by its class name.
  HWND tray = FindWindowA("QuorvaneTray", nullptr);
  ASSERT_NE(tray, nullptr);
  // Posted as the shell reports icon input, with the mouse message in lParam.
  PostMessageA(tray, WM_APP + 0x52, 1, WM_LBUTTONDBLCLK);
  auto events = Pump();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, WindowEventKind::TrayDoubleClick);
  // The tray icon belongs to no window, so the event carries window 0.
  EXPECT_EQ(events[0].window, 0u);
  EXPECT_TRUE(host_.ShowBalloon("Photo Viewer", "Setup is complete.", BalloonIcon::Info, 10000));
  host_.RemoveTrayIcon();
  EXPECT_FALSE(host_.TrayIconVisible());

  // The taskbar: whatever this system has, a window the host does not know is refused,
  // and a thumbnail button is added once at most.
  EXPECT_FALSE(host_.SetTaskbarProgress(0, TaskbarProgress::Error));
  host_.SetTaskbarProgress(s_.window, TaskbarProgress::Normal);
  host_.SetTaskbarProgressValue(s_.window, 30, 100);
  host_.SetTaskbarOverlay(s_.window, Disc(16, 0xFFC62828), "Paused");
  // The first add can fail on a system without a taskbar; only when it succeeds must a second add
  // with the same window fail.
  if (host_.AddThumbnailButton(s_.window, 0, Disc(24, 0xFF1565C0), "About Quorvane")) {
    EXPECT_FALSE(host_.AddThumbnailButton(s_.window, 0, {}, "again"));
  }
  PostMessageA(H(s_.window), WM_COMMAND, MAKEWPARAM(0, 0x1800), 0);  // the taskbar's click
  events = Pump();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, WindowEventKind::ThumbnailButton);
  // The thumbnail click comes back with the button id that was posted, 0.
  EXPECT_EQ(events[0].item, 0);
}

// Holds the showcase on screen for a screenshot: QV_SCREENSHOT_SECONDS=n (see
// tests/screenshot.sh). Skipped otherwise, since only a person can judge the look.
TEST_F(Win32WindowHostTest, HoldsTheShowcaseForAScreenshot) {
  const char* seconds = std::getenv("QV_SCREENSHOT_SECONDS");
  // atoi below turns a value that is not a number into 0.
  if (!seconds) GTEST_SKIP() << "set QV_SCREENSHOT_SECONDS to hold the dialog on screen";
  host_.SetSystemMenu(s_.window, {Item(1025, "&About Quorvane Wizard...")}, false);
  // Shown modal with the extra system menu item, so the look under test has a disabled Close.
  host_.Show(s_.window, true);
  host_.Focus(s_.folder);
  HoldOnScreen(std::atoi(seconds));
}

}  // namespace
}  // namespace qv::platform::win32
