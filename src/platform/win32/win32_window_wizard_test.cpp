// The window host's kinds for wizard pages beyond the plain controls (tab strips,
// up-downs, animations, bevels, shapes, buttons with pictures), glass, splash windows and
// the dialog keys, on the real system.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "common/text.h"
#include "platform/win32/win32_test_pictures.h"
#include "platform/win32/win32_user_interface.h"
#include "platform/win32/win32_window_test_fixture.h"
#include "platform/win32/win32_window_host.h"

namespace qv::platform::win32 {
namespace {

namespace opt = control_option;
using testing::Disc;

using testing::ClassOf;
using testing::H;

constexpr Colour kSystem = kSystemColourBit;
constexpr int kGradientActiveCaption = 27;

// A wizard page with the kinds beyond the plain controls, glass at its foot.
struct Page {
  WindowHandle window, tabs, sheet, destinationLabel, destination, copies, spin, fast, video, frame, line, dot,
      rounded, help, options, back, next, cancel;
};

Page BuildPage(WindowHost& host) {
  Page p{};
  WindowSpec spec;
  spec.caption = "Photo Viewer Setup";
  spec.left = 60;
  spec.top = 40;
  spec.clientWidth = 640;
  spec.clientHeight = 420;
  spec.icon = Disc(32, 0xFF2E7D32);
  p.window = host.CreateTopWindow(spec);
  if (!p.window) return p;
  auto add = [&](WindowHandle parent, ControlKind kind, Rect r, std::string text = {}, uint32_t options = 0) {
    return host.CreateControl(parent, {kind, r, std::move(text), options});
  };
  WindowHandle w = p.window;
  // The glass at the foot; where the system shows none the engine paints it.
  if (!host.SetGlassFrame(w, {true, 0, 0, 0, 48, false}))
    host.SetClientFills(w, {{{0, 372, 640, 48}, kSystem | kGradientActiveCaption, 0xFFFFFF}});

  p.tabs = add(w, ControlKind::Tabs, {16, 16, 400, 236});
  host.SetItems(p.tabs, {"General", "Advanced", "Log"});
  p.sheet = add(p.tabs, ControlKind::Panel, host.TabPageArea(p.tabs));
  p.destinationLabel = add(p.sheet, ControlKind::Label, {12, 14, 200, 16}, "&Install to:");
  p.destination = add(p.sheet, ControlKind::Edit, {12, 32, 360, 22}, "C:\\Program Files\\Photo Viewer");
  add(p.sheet, ControlKind::Label, {12, 68, 200, 16}, "&Copies of the samples:");
  p.copies = add(p.sheet, ControlKind::Edit, {12, 86, 70, 22});
  p.spin = add(p.sheet, ControlKind::UpDown, {0, 0, 17, 22}, "", opt::kVertical);
  host.SetBuddy(p.spin, p.copies);
  host.SetRange(p.spin, 0, 10);
  host.SetPosition(p.spin, 3);
  p.fast = add(p.sheet, ControlKind::CheckBox, {12, 122, 300, 20}, "&Fast start");
  p.frame = add(p.sheet, ControlKind::Bevel, {8, 150, 368, 46});
  host.SetBevel(p.frame, {BevelShape::Frame, false});
  add(p.sheet, ControlKind::Label, {20, 166, 340, 16}, "Setup copies about 12 MB of files.");

  p.video = add(w, ControlKind::Animation, {430, 24, 194, 64}, "", opt::kCenterImage);
  if (host.OpenAnimation(p.video, CommonAnimation::CopyFiles)) host.PlayAnimation(p.video, true);
  p.dot = add(w, ControlKind::Shape, {440, 110, 48, 48});
  host.SetShape(p.dot, {ShapeKind::Circle, 0x3030D0, true, 0x202080, 2});
  p.rounded = add(w, ControlKind::Shape, {500, 110, 120, 48});
  host.SetShape(p.rounded, {ShapeKind::RoundRect, 0xF0E0C0, true, 0x806040, 1});
  p.help = add(w, ControlKind::Button, {440, 176, 90, 28}, "&Help");
  host.SetPicture(p.help, Disc(16, 0xFF1565C0));
  p.options = add(w, ControlKind::Button, {536, 176, 88, 28}, "&Options", opt::kFlat);
  host.SetPicture(p.options, Disc(16, 0xFF2E7D32));
  p.line = add(w, ControlKind::Bevel, {16, 262, 608, 2});
  host.SetBevel(p.line, {BevelShape::TopLine, false});

  p.back = add(w, ControlKind::Button, {370, 382, 80, 25}, "< &Back");
  p.next = add(w, ControlKind::Button, {452, 382, 80, 25}, "&Next >", opt::kDefaultButton);
  p.cancel = add(w, ControlKind::Button, {544, 382, 80, 25}, "Cancel", opt::kCancelButton);
  return p;
}

// A small silent video the animation control can play: two uncompressed 8-bit frames
// of 16 by 16 pixels, the first red, the second blue.
std::string TinyAvi() {
  std::string out;
  auto u32 = [](std::string& to, uint32_t v) {
    for (int i = 0; i < 4; ++i) to += char((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [](std::string& to, uint16_t v) { to += char(v & 0xFF), to += char(v >> 8); };
  auto chunk = [&](const char* id, const std::string& body) {
    std::string c = id;
    u32(c, uint32_t(body.size()));
    return c + body + (body.size() % 2 ? std::string(1, '\0') : std::string());
  };
  auto list = [&](const char* type, const std::string& body) { return chunk("LIST", type + body); };
  const uint32_t side = 16, frame = side * side;
  std::string avih;
  for (uint32_t v : {100000u, 0u, 0u, 0x10u, 2u, 0u, 1u, frame, side, side, 0u, 0u, 0u, 0u}) u32(avih, v);
  std::string strh = "vids";
  u32(strh, 0);  // uncompressed
  for (uint32_t v : {0u, 0u, 0u, 1u, 10u, 0u, 2u, frame, 0xFFFFFFFFu, 0u}) u32(strh, v);
  for (uint16_t v : {uint16_t(0), uint16_t(0), uint16_t(side), uint16_t(side)}) u16(strh, v);
  std::string strf;
  for (uint32_t v : {40u, side, side}) u32(strf, v);
  u16(strf, 1);
  u16(strf, 8);
  for (uint32_t v : {0u, frame, 0u, 0u, 2u, 0u}) u32(strf, v);
  u32(strf, 0x000000FF);  // palette: red (as B, G, R, 0), then blue
  u32(strf, 0x00FF0000);
  std::string movi, index;
  for (char colour : {char(0), char(1)}) {
    u32(index, 0x62643030);  // "00db"
    u32(index, 0x10);        // a key frame
    u32(index, uint32_t(4 + movi.size()));
    u32(index, frame);
    movi += chunk("00db", std::string(frame, colour));
  }
  std::string body = "AVI " + list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf))) +
                     list("movi", movi) + chunk("idx1", index);
  return chunk("RIFF", body);
}

class Win32WizardPageTest : public testing::WindowHostFixture {
 protected:
  void SetUp() override {
    p_ = BuildPage(host_);
    if (!p_.window) GTEST_SKIP() << "no windows without a display";
  }
  void ShowAndSettle() {
    host_.Show(p_.window, false);
    Pump();
  }
  // The events of one kind from a control.
  static std::vector<WindowEvent> Of(const std::vector<WindowEvent>& events, WindowEventKind kind, WindowHandle from) {
    std::vector<WindowEvent> out;
    for (const auto& e : events)
      if (e.kind == kind && e.control == from) out.push_back(e);
    return out;
  }
  // A pixel of a control as drawn on the screen; CLR_INVALID where it cannot be read.
  COLORREF PixelOf(WindowHandle control, int x, int y) {
    RedrawWindow(H(p_.window), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    HDC dc = GetDC(H(control));
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(H(control), dc);
    return c;
  }

  Page p_{};
};

TEST_F(Win32WizardPageTest, MakesTheKindsWithTheSystemsClassesOrDrawsThem) {
  struct Case {
    WindowHandle control;
    const char* className;
  } cases[] = {
      {p_.tabs, "SysTabControl32"}, {p_.spin, "msctls_updown32"}, {p_.video, "SysAnimate32"},
      {p_.frame, "Static"},         {p_.dot, "Static"},           {p_.options, "Button"},
  };
  for (const auto& c : cases) EXPECT_TRUE(text::EqualsNoCase(ClassOf(c.control), c.className)) << c.className;
  // Bevels and shapes lie beneath the other controls, as on a form's canvas.
  EXPECT_EQ(GetWindow(H(p_.line), GW_HWNDLAST), H(p_.line));
  EXPECT_EQ(GetParent(H(p_.sheet)), H(p_.tabs));
  // A flat button is drawn by the host and, like a speed button, never has the focus.
  LONG_PTR flat = GetWindowLongPtrA(H(p_.options), GWL_STYLE);
  EXPECT_EQ(flat & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_FALSE(flat & WS_TABSTOP);
  // A button's picture is in its image list, left of the caption.
  BUTTON_IMAGELIST list{};
  ASSERT_TRUE(SendMessageA(H(p_.help), BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list)));
  ASSERT_NE(list.himl, nullptr);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(list.himl, &cx, &cy);
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(list.uAlign, UINT(BUTTON_IMAGELIST_ALIGN_LEFT));
}

TEST_F(Win32WizardPageTest, ATabStripShowsOneTabAndReportsTheUsersPick) {
  EXPECT_EQ(host_.Items(p_.tabs), (std::vector<std::string>{"General", "Advanced", "Log"}));
  EXPECT_EQ(host_.Selection(p_.tabs), std::vector<int>{0});
  Rect area = host_.TabPageArea(p_.tabs);
  EXPECT_GT(area.top, 10);  // below the row of tabs
  EXPECT_GT(area.width, 350);
  EXPECT_EQ(host_.Bounds(p_.sheet), area);
  host_.SetSelection(p_.tabs, {2});
  host_.SetSelection(p_.tabs, {});
  EXPECT_EQ(host_.Text(p_.tabs), "Log");
  ShowAndSettle();
  EXPECT_TRUE(Pump().empty());

  // The arrow keys on the strip, and Ctrl+Tab from a control on a page.
  host_.Focus(p_.tabs);
  Key(p_.tabs, VK_LEFT);
  auto picked = Of(Pump(), WindowEventKind::Select, p_.tabs);
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0].item, 1);
  EXPECT_EQ(host_.Text(p_.tabs), "Advanced");
  host_.Focus(p_.destination);
  BYTE keys[256];
  GetKeyboardState(keys);
  BYTE control = keys[VK_CONTROL];
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  Key(p_.destination, VK_TAB);
  auto events = Pump();
  keys[VK_CONTROL] = control;
  SetKeyboardState(keys);
  picked = Of(events, WindowEventKind::Select, p_.tabs);
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0].item, 2);
  // The controls of a page report as any other.
  PostMessageA(H(p_.fast), BM_CLICK, 0, 0);
  EXPECT_EQ(Of(Pump(), WindowEventKind::Click, p_.fast).size(), 1u);
}

TEST_F(Win32WizardPageTest, AnUpDownStepsItsBuddyAndReportsTheNewPosition) {
  EXPECT_EQ(host_.Text(p_.copies), "3");
  // The arrows stand at the right of the edit, which gave up their room.
  Rect edit = host_.Bounds(p_.copies), arrows = host_.Bounds(p_.spin);
  EXPECT_NEAR(arrows.left, edit.left + edit.width, 2);  // over the edit's border
  EXPECT_LT(edit.width, 70);
  ShowAndSettle();
  host_.SetPosition(p_.spin, 5);
  EXPECT_TRUE(Pump().empty());
  EXPECT_EQ(host_.Text(p_.copies), "5");

  host_.Focus(p_.copies);
  Key(p_.copies, VK_UP);  // the arrow keys in the buddy step the up-down
  auto changes = Of(Pump(), WindowEventKind::Change, p_.spin);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].item, 6);
  EXPECT_EQ(host_.Text(p_.copies), "6");
  host_.SetPosition(p_.spin, 10);
  Key(p_.copies, VK_UP);
  EXPECT_TRUE(Of(Pump(), WindowEventKind::Change, p_.spin).empty());  // at its end
  SetWindowTextA(H(p_.copies), "2");  // typed
  EXPECT_EQ(host_.Position(p_.spin), 2);
  host_.SetRange(p_.spin, 4, 8);
  EXPECT_EQ(host_.Position(p_.spin), 4);  // brought into the new range
}

TEST_F(Win32WizardPageTest, AnAnimationPlaysWhatTheSystemHas) {
  // The shell's animations: whichever this system has must open and play.
  int opened = 0;
  for (CommonAnimation a : {CommonAnimation::FindFolder, CommonAnimation::FindFile, CommonAnimation::FindComputer,
                            CommonAnimation::CopyFiles, CommonAnimation::CopyOneFile, CommonAnimation::RecycleFile,
                            CommonAnimation::EmptyRecycle, CommonAnimation::DeleteOneFile}) {
    if (!host_.OpenAnimation(p_.video, a)) continue;
    ++opened;
    EXPECT_TRUE(host_.PlayAnimation(p_.video, true));
    EXPECT_TRUE(host_.PlayAnimation(p_.video, false));
  }
  // A file: played; not a video, or no file: refused.
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  std::string video = std::string(folder) + "qv_video.avi", notes = std::string(folder) + "qv_not_a_video.avi";
  std::ofstream(video, std::ios::binary) << TinyAvi();
  std::ofstream(notes) << "not a video";
  EXPECT_TRUE(host_.OpenAnimationFile(p_.video, video));
  EXPECT_TRUE(host_.PlayAnimation(p_.video, true));
  EXPECT_TRUE(host_.PlayAnimation(p_.video, false));
  EXPECT_FALSE(host_.OpenAnimationFile(p_.video, notes));
  EXPECT_FALSE(host_.OpenAnimationFile(p_.video, std::string(folder) + "qv_missing.avi"));
  DeleteFileA(video.c_str());
  DeleteFileA(notes.c_str());
  EXPECT_FALSE(host_.OpenAnimation(p_.fast, CommonAnimation::CopyFiles));  // not an animation
  if (opened == 0) GTEST_SKIP() << "this system's shell has none of the common animations";
}

TEST_F(Win32WizardPageTest, BevelsShapesAndFlatButtonsAreDrawnByTheHost) {
  ShowAndSettle();
  struct Case {
    const char* what;
    WindowHandle control;
    int x, y;
    COLORREF colour;
  } cases[] = {
      {"inside the circle", p_.dot, 24, 24, RGB(0xD0, 0x30, 0x30)},
      {"its outline", p_.dot, 24, 1, RGB(0x80, 0x20, 0x20)},
      {"outside it", p_.dot, 1, 1, GetSysColor(COLOR_BTNFACE)},
      {"the frame's groove", p_.frame, 0, 10, GetSysColor(COLOR_BTNSHADOW)},
      {"its light", p_.frame, 1, 10, GetSysColor(COLOR_BTNHIGHLIGHT)},
      {"the line's shadow", p_.line, 100, 0, GetSysColor(COLOR_BTNSHADOW)},
      {"the line's light", p_.line, 100, 1, GetSysColor(COLOR_BTNHIGHLIGHT)},
  };
  for (const auto& c : cases) {
    COLORREF got = PixelOf(c.control, c.x, c.y);
    if (got == CLR_INVALID) GTEST_SKIP() << "the screen cannot be read";
    EXPECT_EQ(got, c.colour) << c.what;
  }
  // The flat button's picture beside its caption; no frame while the mouse is elsewhere.
  Rect b = host_.Bounds(p_.options);
  bool green = false;
  for (int x = 0; x < b.width / 2 && !green; ++x) green = PixelOf(p_.options, x, b.height / 2) == RGB(0x2E, 0x7D, 0x32);
  EXPECT_TRUE(green);
  EXPECT_EQ(PixelOf(p_.options, 0, 0), GetSysColor(COLOR_BTNFACE));
  // A shape and a flat button are clicked like buttons.
  PostMessageA(H(p_.options), BM_CLICK, 0, 0);
  EXPECT_EQ(Of(Pump(), WindowEventKind::Click, p_.options).size(), 1u);
  SendMessageA(H(p_.window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(H(p_.dot)), STN_CLICKED),
               reinterpret_cast<LPARAM>(H(p_.dot)));
  EXPECT_EQ(Of(Pump(), WindowEventKind::Click, p_.dot).size(), 1u);
}

TEST_F(Win32WizardPageTest, GlassDragsTheWindowAndTheFillsStandInWhereTheSystemShowsNone) {
  ShowAndSettle();
  auto hit = [&](int x, int y) {
    POINT p{x, y};
    ClientToScreen(H(p_.window), &p);
    return SendMessageA(H(p_.window), WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
  };
  EXPECT_EQ(hit(200, 400), HTCAPTION);  // the glass at the foot
  EXPECT_EQ(hit(600, 300), HTCLIENT);
  host_.SetGlassFrame(p_.window, {true, 0, 0, 0, 0, true});
  EXPECT_EQ(hit(600, 300), HTCAPTION);  // a sheet of glass
  host_.SetGlassFrame(p_.window, {});
  EXPECT_EQ(hit(200, 400), HTCLIENT);
  host_.SetCaptionHidden(p_.window, true);  // only where the visual style can; no harm elsewhere

  // The fill, and a control on it takes its colour behind it.
  host_.SetClientFills(p_.window, {{{0, 372, 640, 48}, 0x00C08040}});
  HWND window = H(p_.window);
  HDC dc = GetDC(window);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  COLORREF fill = GetPixel(dc, 10, 410), above = GetPixel(dc, 10, 300);
  auto brush = reinterpret_cast<HBRUSH>(SendMessageA(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                     reinterpret_cast<LPARAM>(H(p_.back))));
  ReleaseDC(window, dc);
  LOGBRUSH behind{};
  GetObjectA(brush, sizeof behind, &behind);
  EXPECT_EQ(behind.lbColor, RGB(0x40, 0x80, 0xC0));
  if (fill == CLR_INVALID) GTEST_SKIP() << "the screen cannot be read";
  EXPECT_EQ(fill, RGB(0x40, 0x80, 0xC0));
  EXPECT_EQ(above, GetSysColor(COLOR_BTNFACE));
}

TEST_F(Win32WizardPageTest, TheDefaultButtonFollowsTheFocusAndAltPressesTheMarkedLetter) {
  ShowAndSettle();
  EXPECT_EQ(host_.FocusedControl(), p_.tabs);  // shown with the focus on its first control
  auto isDefault = [&](WindowHandle b) { return (GetWindowLongPtrA(H(b), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; };
  EXPECT_TRUE(isDefault(p_.next));
  host_.Focus(p_.back);
  EXPECT_TRUE(isDefault(p_.back));
  EXPECT_FALSE(isDefault(p_.next));
  host_.Focus(p_.destination);
  EXPECT_TRUE(isDefault(p_.next));
  EXPECT_FALSE(isDefault(p_.back));

  // Alt and a letter: a button is pressed, a label hands the focus to the control after it.
  auto alt = [&](char letter) {
    PostMessageA(H(host_.FocusedControl()), WM_SYSKEYDOWN, WPARAM(VkKeyScanA(letter) & 0xFF), LPARAM(0x20000001));
    PostMessageA(H(host_.FocusedControl()), WM_SYSKEYUP, WPARAM(VkKeyScanA(letter) & 0xFF), LPARAM(0xE0000001));
    return Pump();
  };
  auto events = alt('b');
  EXPECT_EQ(Of(events, WindowEventKind::Click, p_.back).size(), 1u);
  host_.Focus(p_.fast);
  alt('i');
  EXPECT_EQ(host_.FocusedControl(), p_.destination);
  events = alt('f');
  EXPECT_EQ(Of(events, WindowEventKind::Click, p_.fast).size(), 1u);
}

TEST_F(Win32WizardPageTest, TheUserSwitchingAwayIsReportedButNotTheEnginesShowing) {
  host_.Show(p_.window, false);
  for (const auto& e : Pump()) EXPECT_NE(e.kind, WindowEventKind::Activated);
  SendMessageA(H(p_.window), WM_ACTIVATE, WA_INACTIVE, 0);
  auto events = Pump();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, WindowEventKind::Activated);
  EXPECT_EQ(events[0].item, 0);
}

TEST(Win32SplashTest, ASplashIsACaptionlessTopWindowWithoutATaskbarButtonPaintedAtOnce) {
  Win32WindowHost host;
  WindowSpec spec;
  spec.border = BorderStyle::None;
  spec.taskbarButton = false;
  spec.topmost = true;
  spec.clientWidth = 120;
  spec.clientHeight = 80;
  WindowHandle splash = host.CreateTopWindow(spec);
  if (!splash) GTEST_SKIP() << "no windows without a display";
  WindowHandle picture = host.CreateControl(splash, {ControlKind::Image, {0, 0, 120, 80}, "", opt::kStretch});
  host.SetPicture(picture, Picture{1, 1, {0xFF0060C0}});
  host.CenterOnScreen(splash);
  LONG_PTR style = GetWindowLongPtrA(H(splash), GWL_STYLE), ex = GetWindowLongPtrA(H(splash), GWL_EXSTYLE);
  EXPECT_FALSE(style & WS_CAPTION);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_FALSE(ex & WS_EX_APPWINDOW);
  EXPECT_NE(GetWindow(H(splash), GW_OWNER), nullptr);  // owned: no taskbar button
  RECT client;
  GetClientRect(H(splash), &client);
  EXPECT_EQ(client.right, 120);
  EXPECT_EQ(client.bottom, 80);

  // Shown and painted before any message is handled, as before a long step.
  host.Show(splash, false);
  HDC dc = GetDC(H(picture));
  COLORREF drawn = GetPixel(dc, 60, 40);
  ReleaseDC(H(picture), dc);
  if (drawn != CLR_INVALID) {
    EXPECT_EQ(drawn, RGB(0x00, 0x60, 0xC0));
  }
  host.Destroy(splash);
}

// Holds the page on screen for a screenshot: QV_SCREENSHOT_SECONDS=n (see
// tests/screenshot.sh). Skipped otherwise, since only a person can judge the look.
TEST_F(Win32WizardPageTest, HoldsThePageForAScreenshot) {
  const char* seconds = std::getenv("QV_SCREENSHOT_SECONDS");
  if (!seconds) GTEST_SKIP() << "set QV_SCREENSHOT_SECONDS to hold the dialog on screen";
  host_.Show(p_.window, true);
  host_.Focus(p_.destination);
  HoldOnScreen(std::atoi(seconds));
}

}  // namespace
}  // namespace qv::platform::win32
