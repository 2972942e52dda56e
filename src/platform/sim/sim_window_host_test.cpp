/*
 * Exercises the simulated window host the way an installer engine and its user would use it, on a
 * SimPlatform built over a temporary root with a chosen OS profile. Engine-side calls such as
 * SetText, SetRange or Show change control state at once and raise no events. User-side calls such
 * as Click, Type, Spin or PressKey are queued and take effect only when the UI's message
 * processing runs. At that point each one either reaches the event sink as a WindowEvent or is
 * logged as a Failed UiRecord whose note gives the reason. The fixture's Pump and Refusals read
 * those two outputs, and the systems tests build one machine per profile.
 */
#include "platform/sim/sim_window_host.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"

namespace qv::platform::sim {
namespace {

namespace opt = control_option;

// Builds a menu item from an id and a text, leaving every other MenuItem field at its default;
// separators and greyed items are set by the caller afterwards.
MenuItem Item(int id, std::string text) {
  MenuItem item;
  item.id = id;
  item.text = std::move(text);
  return item;
}

// Collects every event the host delivers, in delivery order, so a test can check both the kinds
// and their sequence.
struct EventLog : WindowEventSink {
  std::vector<WindowEvent> events;
  void OnWindowEvent(const WindowEvent& e) override { events.push_back(e); }
};

// A machine with a wizard page on it: the engine's side of the host and the user's.
class SimWindowHostTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so machine_ exists before host_ and ui_ bind to the
  // objects it returns. The sink is attached in the body, by which point sink_ has been
  // constructed.
  explicit SimWindowHostTest(OsProfile profile = profiles::Windows7Sp1())
      : machine_(root_.Path(), profile), host_(machine_.SimWindows()), ui_(machine_.SimUi()) {
    host_.SetEventSink(&sink_);
  }

  // A non-modal top window with a 500x360 client area at (100, 50); it is not shown, so user
  // actions on it are refused until a test calls Show.
  WindowHandle Page() {
    WindowSpec spec;
    spec.caption = "Setup";
    spec.left = 100;
    spec.top = 50;
    spec.clientWidth = 500;
    spec.clientHeight = 360;
    return host_.CreateTopWindow(spec);
  }
  // Controls default to bounds {10, 10, 200, 100} with no options, which is enough for tests that
  // care only about behaviour, not layout.
  WindowHandle Add(WindowHandle parent, ControlKind kind, std::string text = {}, uint32_t options = 0,
                   Rect bounds = {10, 10, 200, 100}) {
    return host_.CreateControl(parent, {kind, bounds, std::move(text), options});
  }
  // What the main thread sees at its next message handling.
  std::vector<WindowEvent> Pump() {
    // Clearing first means the result holds only what this one round of message processing
    // delivered, never leftovers from earlier pumps.
    sink_.events.clear();
    ui_.ProcessMessages();
    return sink_.events;
  }
  // Picks out the records the UI logged for user actions it refused; their notes carry the reason
  // text that the tests compare.
  std::vector<UiRecord> Refusals() {
    std::vector<UiRecord> out;
    for (auto& r : ui_.Log())
      if (r.source == UiRecord::Source::Failed) out.push_back(r);
    return out;
  }

  platform::sim::testing::TempRoot root_;
  SimPlatform machine_;
  SimWindowHost& host_;
  SimUserInterface& ui_;
  EventLog sink_;
};

// Engine-set state is stored, clamped or normalised where the control kind requires it, and it
// never produces events.
TEST_F(SimWindowHostTest, KeepsTheStateTheEngineSetsAndRaisesNoEventsForIt) {
  WindowHandle page = Page();
  // Worked numbers: the outer size adds 6 to the width and 28 to the height, so 500x360 becomes
  // 506x388; the same padding gives 406x328 after resizing to 400x300.
  EXPECT_EQ(host_.Bounds(page), (Rect{100, 50, 506, 388}));  // a fixed frame and a caption around the client area
  host_.SetClientSize(page, 400, 300);
  EXPECT_EQ(host_.Bounds(page), (Rect{100, 50, 406, 328}));
  host_.CenterOnScreen(page);
  // Centring uses the outer width: left = (screen width - 406) / 2, read from the simulated
  // screen's system metric.
  EXPECT_EQ(host_.Bounds(page).left, (machine_.Screen().SystemMetric(system_metric::kScreenWidth) - 406) / 2);

  WindowHandle edit = Add(page, ControlKind::Edit, "C:\\App");
  WindowHandle box = Add(page, ControlKind::CheckBox, "&Desktop icon");
  WindowHandle bar = Add(page, ControlKind::ProgressBar);
  host_.SetText(edit, "D:\\Apps");
  host_.SetChecked(box, true);
  host_.SetEnabled(box, false);
  host_.SetMaxLength(edit, 5);
  host_.SetRange(bar, 0, 50);
  // The range is set before the position, so the value 80 is measured against 0..50 and read back
  // as 50 below.
  host_.SetPosition(bar, 80);
  host_.SetFont(edit, {"Tahoma", 8, true});
  EXPECT_EQ(host_.Text(edit), "D:\\Apps");
  EXPECT_TRUE(host_.IsChecked(box));
  EXPECT_FALSE(host_.IsEnabled(box));
  EXPECT_EQ(host_.MaxLength(edit), 5);
  EXPECT_EQ(host_.Position(bar), 50);  // kept inside the range
  EXPECT_EQ(host_.Font(edit).name, "Tahoma");
  EXPECT_EQ(host_.Children(page), (std::vector<WindowHandle>{edit, box, bar}));
  // None of the calls above were the user's, so message processing delivers nothing.
  EXPECT_TRUE(Pump().empty());

  // Destroying a top window also removes its children: the edit made on it no longer exists
  // either.
  host_.Destroy(page);
  EXPECT_FALSE(host_.Exists(page));
  EXPECT_FALSE(host_.Exists(edit));
}

// List-like controls apply their selection, sorting and check rules at the moment the engine sets
// them.
TEST_F(SimWindowHostTest, ListsKeepTheirItemsSelectionAndChecksByTheSystemsRules) {
  WindowHandle page = Page();
  WindowHandle list = Add(page, ControlKind::ListBox);
  WindowHandle many = Add(page, ControlKind::ListBox, "", opt::kMultiSelect | opt::kSorted);
  WindowHandle combo = Add(page, ControlKind::ComboBox, "typed");
  WindowHandle choice = Add(page, ControlKind::DropDownList);
  WindowHandle checks = Add(page, ControlKind::CheckListBox);

  host_.SetItems(list, {"one", "two", "three"});
  // From {2, 0, 7} the single-select list keeps index 0, not the first index passed, and its Text
  // reports that item.
  host_.SetSelection(list, {2, 0, 7});  // one item at most, out-of-range indexes dropped
  EXPECT_EQ(host_.Selection(list), std::vector<int>{0});
  EXPECT_EQ(host_.Text(list), "one");
  // Replacing the items clears the selection, even though index 0 still exists in the new list.
  host_.SetItems(list, {"four"});
  EXPECT_TRUE(host_.Selection(list).empty());

  // The sorted list orders case-insensitively, which puts "C" after "b"; selection indexes then
  // refer to the sorted order.
  host_.SetItems(many, {"b", "C", "a"});
  EXPECT_EQ(host_.Items(many), (std::vector<std::string>{"a", "b", "C"}));
  host_.SetSelection(many, {2, 0});
  // Selection comes back in ascending order, whatever order the indexes were passed in.
  EXPECT_EQ(host_.Selection(many), (std::vector<int>{0, 2}));

  host_.SetItems(combo, {"x", "y"});
  EXPECT_EQ(host_.Text(combo), "typed");  // an editable combo keeps its text
  host_.SetSelection(combo, {1});
  EXPECT_EQ(host_.Text(combo), "y");

  host_.SetItems(choice, {"Typical", "Custom"});
  // A drop-down list matches the text to an item case-insensitively, selects it, and then reports
  // the item's own spelling.
  host_.SetText(choice, "CUSTOM");
  EXPECT_EQ(host_.Selection(choice), std::vector<int>{1});
  EXPECT_EQ(host_.Text(choice), "Custom");
  // Text that matches no item clears both the selection and the text, because a drop-down list
  // cannot hold free text.
  host_.SetText(choice, "Full");
  EXPECT_TRUE(host_.Selection(choice).empty());
  EXPECT_EQ(host_.Text(choice), "");

  host_.SetItems(checks, {"a", "b"});
  host_.SetItemChecked(checks, 1, true);
  // Index 5 is out of range for two items; the call changes nothing, and reading it back gives
  // false.
  host_.SetItemChecked(checks, 5, true);
  EXPECT_FALSE(host_.IsItemChecked(checks, 0));
  EXPECT_TRUE(host_.IsItemChecked(checks, 1));
  EXPECT_FALSE(host_.IsItemChecked(checks, 5));
}

// User actions queue until the main thread handles messages; each accepted action then becomes one
// event, in the order it was made.
TEST_F(SimWindowHostTest, TheUsersDoingReachesTheSinkAtTheNextMessageHandling) {
  WindowHandle page = Page();
  WindowHandle box = Add(page, ControlKind::CheckBox, "Icon");
  WindowHandle first = Add(page, ControlKind::RadioButton, "Typical");
  WindowHandle second = Add(page, ControlKind::RadioButton, "Custom");
  WindowHandle panel = Add(page, ControlKind::Panel);
  WindowHandle other = Add(panel, ControlKind::RadioButton, "Elsewhere");
  WindowHandle edit = Add(page, ControlKind::Edit);
  WindowHandle list = Add(page, ControlKind::CheckListBox);
  WindowHandle track = Add(page, ControlKind::TrackBar);
  host_.SetItems(list, {"a", "b"});
  host_.SetRange(track, 0, 10);
  host_.SetMaxLength(edit, 4);
  host_.SetChecked(first, true);
  host_.SetChecked(other, true);
  // The page must be shown for the user to reach it; a non-modal show is enough here.
  host_.Show(page, false);

  host_.Click(box);
  host_.Click(second);
  host_.Type(edit, "C:\\Program Files");
  host_.ToggleItem(list, 1);
  host_.Choose(list, 0);
  host_.Slide(track, 30);
  // Before the pump even the check box's own state is unchanged, because the click has not been
  // processed yet.
  EXPECT_FALSE(host_.IsChecked(box));  // nothing happens before the main thread looks
  auto events = Pump();
  // Six actions yield six events, so none of them was refused.
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].kind, WindowEventKind::Click);
  EXPECT_EQ(events[0].control, box);
  EXPECT_EQ(events[0].window, page);
  EXPECT_TRUE(host_.IsChecked(box));
  // The radio buttons of one parent are one group.
  EXPECT_EQ(events[1].control, second);
  EXPECT_TRUE(host_.IsChecked(second));
  EXPECT_FALSE(host_.IsChecked(first));
  // The panel's radio button is in another group, so checking the second page-level button leaves
  // it checked.
  EXPECT_TRUE(host_.IsChecked(other));
  // Typing stops at the maximum length.
  EXPECT_EQ(events[2].kind, WindowEventKind::Change);
  // "C:\P" is the first 4 characters typed: C, colon, backslash, P.
  EXPECT_EQ(host_.Text(edit), "C:\\P");
  EXPECT_EQ(events[3].kind, WindowEventKind::ItemCheck);
  EXPECT_EQ(events[3].item, 1);
  EXPECT_TRUE(host_.IsItemChecked(list, 1));
  EXPECT_EQ(events[4].kind, WindowEventKind::Select);
  EXPECT_EQ(host_.Selection(list), std::vector<int>{0});
  EXPECT_EQ(events[5].kind, WindowEventKind::Change);
  // Sliding by 30 from a range of 0..10 stops at 10. The focus ends on the track bar, the last
  // control the user acted on.
  EXPECT_EQ(host_.Position(track), 10);
  EXPECT_EQ(host_.FocusedControl(), track);
  EXPECT_TRUE(Refusals().empty());
}

// Each case is one user action that the host refuses at processing time, with a fixed reason note
// and no event.
TEST_F(SimWindowHostTest, TheUserCannotUseWhatIsNotThereForAUser) {
  WindowHandle page = Page();
  WindowHandle hidden = Add(page, ControlKind::Button, "Hidden", opt::kHidden);
  WindowHandle disabled = Add(page, ControlKind::Button, "Disabled", opt::kDisabled);
  WindowHandle panel = Add(page, ControlKind::Panel);
  WindowHandle inside = Add(panel, ControlKind::Button, "Inside");
  WindowHandle memo = Add(page, ControlKind::Memo, "licence", opt::kReadOnly);
  WindowHandle label = Add(page, ControlKind::Edit);
  WindowHandle next = Add(page, ControlKind::Button, "Next");
  host_.SetVisible(panel, false);

  struct Case {
    std::function<void()> act;
    const char* reason;
  } cases[] = {
      {[&] { host_.Click(next); }, "the window is not shown"},
      {[&] { host_.Show(page, false); host_.Click(hidden); }, "the control is hidden"},
      {[&] { host_.Click(disabled); }, "the control is disabled"},
      {[&] { host_.Click(inside); }, "a parent of the control is hidden"},
      {[&] { host_.Type(memo, "x"); }, "the control is read-only"},
      {[&] { host_.Click(label); }, "a Edit does not take clicks"},
      {[&] { host_.Choose(label, 0); }, "not a list"},
      {[&] { host_.Minimize(page); host_.Click(next); }, "the window is minimised"},
  };
  // The cases share the fixture and run in order: the first relies on the page not being shown
  // yet, the second shows it for the rest, and the last minimises it.
  for (const auto& c : cases) {
    // The log is cleared before each case so that exactly one refusal, this case's, is counted.
    ui_.ClearLog();
    c.act();
    EXPECT_TRUE(Pump().empty()) << c.reason;
    auto refusals = Refusals();
    ASSERT_EQ(refusals.size(), 1u) << c.reason;
    EXPECT_EQ(refusals[0].note, c.reason);
  }
  // An action still waiting when its window goes finds nothing to act on.
  host_.Restore(page);
  // The click is queued while the window still exists. The log is cleared after the Destroy, so
  // the refusal found must have been logged during processing, not when the click was queued.
  host_.Click(next);
  host_.Destroy(page);
  ui_.ClearLog();
  EXPECT_TRUE(Pump().empty());
  EXPECT_EQ(Refusals().at(0).note, "no such window");
}

TEST_F(SimWindowHostTest, AModalWindowBlocksTheOthersUntilItsModalTimeEnds) {
  WindowHandle behind = Page();
  WindowHandle behindButton = Add(behind, ControlKind::Button, "Back");
  WindowHandle front = Page();
  WindowHandle frontButton = Add(front, ControlKind::Button, "OK");
  host_.Show(behind, false);
  // Showing modally disables every other top window, so a click on a control behind it is refused
  // during processing.
  host_.Show(front, true);
  EXPECT_TRUE(host_.IsModal(front));
  EXPECT_FALSE(host_.IsEnabled(behind));
  host_.Click(behindButton);
  host_.Click(frontButton);
  auto events = Pump();
  // Only the modal window's button gets through; the click behind it leaves a refusal instead of
  // an event.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].control, frontButton);
  EXPECT_EQ(Refusals().at(0).note, "a modal window blocks the window");

  // Its answer given, the modal window stays on screen; the others work again.
  host_.EndModal(front);
  EXPECT_TRUE(host_.IsShowing(front));
  EXPECT_TRUE(host_.IsEnabled(behind));
  host_.Click(behindButton);
  EXPECT_EQ(Pump().size(), 1u);
}

// Keys pressed in a control go to the dialog's default or cancel button, or stay with the control
// when it uses the key itself.
TEST_F(SimWindowHostTest, EnterAndEscapePressTheDialogsButtons) {
  WindowHandle page = Page();
  WindowHandle edit = Add(page, ControlKind::Edit);
  WindowHandle memo = Add(page, ControlKind::Memo);
  WindowHandle back = Add(page, ControlKind::Button, "Back");
  WindowHandle next = Add(page, ControlKind::Button, "Next", opt::kDefaultButton);
  WindowHandle cancel = Add(page, ControlKind::Button, "Cancel", opt::kCancelButton);
  WindowHandle tree = Add(page, ControlKind::TreeView);
  // Showing the page puts the focus on its first control that can take it.
  host_.Show(page, true);
  EXPECT_EQ(host_.FocusedControl(), edit);  // the first tab stop

  struct Case {
    WindowHandle in;
    int key;
    WindowEventKind kind;
    WindowHandle control;
  } cases[] = {
      {edit, vkey::kReturn, WindowEventKind::Click, next},
      {back, vkey::kReturn, WindowEventKind::Click, back},  // the focused button
      {edit, vkey::kEscape, WindowEventKind::Click, cancel},
      {memo, vkey::kReturn, WindowEventKind::KeyUp, memo},  // a new line in the memo
      {tree, vkey::kApps, WindowEventKind::KeyUp, tree},
  };
  // Each key press is pumped on its own, so every case must yield exactly one event: the button
  // press or the control's own KeyUp.
  for (const auto& c : cases) {
    host_.PressKey(c.in, c.key);
    auto events = Pump();
    ASSERT_EQ(events.size(), 1u) << c.key;
    EXPECT_EQ(events[0].kind, c.kind);
    EXPECT_EQ(events[0].control, c.control);
  }
  // Without a cancel button that can be pressed Escape does nothing.
  host_.SetEnabled(cancel, false);
  host_.PressKey(edit, vkey::kEscape);
  EXPECT_TRUE(Pump().empty());
}

// Tree nodes are added under parents (0 is the top level), laid out from their depth and images,
// and report clicks by the part hit.
TEST_F(SimWindowHostTest, TreeNodesAreClickedCheckedAndPlacedAsShown) {
  WindowHandle page = Page();
  WindowHandle tree = Add(page, ControlKind::TreeView, "", opt::kCheckBoxes);
  // One 16x16 image, whose pixel vector holds 16*16 = 256 entries.
  host_.SetTreeImages(tree, {Picture{16, 16, std::vector<uint32_t>(256)}}, {});
  TreeNode root = host_.AddTreeNode(tree, 0, {"Program", 0, -1, -1, false, true});
  TreeNode docs = host_.AddTreeNode(tree, root, {"Help", 0});
  TreeNode hidden = host_.AddTreeNode(tree, docs, {"Samples", 0});
  EXPECT_EQ(host_.TreeChildren(tree, 0), std::vector<TreeNode>{root});
  EXPECT_EQ(host_.TreeChildren(tree, root), std::vector<TreeNode>{docs});
  // The expected rectangle works out to {73, 18, 32, 18}: the second row starts 18 pixels down,
  // and the width 4*7+4 matches the four characters of "Help".
  EXPECT_EQ(host_.TreeNodeBounds(tree, docs), (Rect{2 * 19 + 16 + 19, 18, 4 * 7 + 4, 18}));
  EXPECT_EQ(host_.TreeNodeBounds(tree, hidden), Rect{});  // its parent is collapsed
  host_.Show(page, false);

  // A click on the icon first selects the node and then reports the mouse-up with the part hit,
  // both naming the node.
  host_.ClickNode(tree, docs, TreeHit::Icon);
  auto events = Pump();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, WindowEventKind::Select);
  EXPECT_EQ(events[0].node, docs);
  EXPECT_EQ(events[1].kind, WindowEventKind::MouseUp);
  EXPECT_EQ(events[1].hit, TreeHit::Icon);
  EXPECT_EQ(events[1].node, docs);
  EXPECT_EQ(host_.SelectedTreeNode(tree), docs);
  EXPECT_EQ(host_.Text(tree), "Help");

  // A click on the state icon reports the mouse-up first and then the check, and leaves the
  // selection where it was.
  host_.ClickNode(tree, root, TreeHit::StateIcon);
  events = Pump();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, WindowEventKind::MouseUp);
  EXPECT_EQ(events[0].hit, TreeHit::StateIcon);
  EXPECT_EQ(events[1].kind, WindowEventKind::ItemCheck);
  EXPECT_TRUE(host_.TreeNodeState(tree, root).checked);
  EXPECT_EQ(host_.SelectedTreeNode(tree), docs);  // the check box does not select

  // Choosing a node inside a collapsed parent is refused, and no Select event is delivered.
  host_.ChooseNode(tree, hidden);
  EXPECT_TRUE(Pump().empty());
  EXPECT_EQ(Refusals().back().note, "the node is not shown");

  // Removing the selected node detaches it from its parent and resets the selection to 0, meaning
  // none.
  host_.RemoveTreeNode(tree, docs);
  EXPECT_TRUE(host_.TreeChildren(tree, root).empty());
  EXPECT_EQ(host_.SelectedTreeNode(tree), 0u);
}

// Scroll state follows the number of displayed lines and the control's height, and a user scroll
// is reported as an event.
TEST_F(SimWindowHostTest, AReadOnlyMemoIsReadToItsEndByScrolling) {
  WindowHandle page = Page();
  std::string licence;
  // Forty lines, each ending in CR LF.
  for (int i = 0; i < 40; ++i) licence += "Line " + std::to_string(i) + "\r\n";
  // 100 pixels show 7 lines of 13.
  WindowHandle memo = Add(page, ControlKind::Memo, licence, opt::kReadOnly | opt::kVerticalScroll);
  WindowHandle plain = Add(page, ControlKind::Memo, "short", opt::kReadOnly);
  host_.Show(page, false);
  // Worked numbers: 100 pixels of height at 13 per line show 7 lines, and the 40-line text gives a
  // max of 40; at the start more than one page lies below the view.
  ScrollState s = host_.VerticalScroll(memo);
  EXPECT_TRUE(s.bar);
  EXPECT_EQ(s.page, 7);
  EXPECT_EQ(s.max, 40);
  EXPECT_GT(s.max - s.position, s.page);
  EXPECT_FALSE(host_.VerticalScroll(plain).bar);

  // Scrolling to the end is a user action, so it applies at the pump and leaves no more than one
  // page below the position.
  host_.ScrollToEnd(memo);
  auto events = Pump();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, WindowEventKind::Scroll);
  s = host_.VerticalScroll(memo);
  EXPECT_LE(s.max - s.position, s.page);

  // Wrapped lines count as the memo shows them.
  host_.SetText(memo, std::string(100, 'x'));
  host_.SetReadOnly(memo, false);
  EXPECT_EQ(host_.VerticalScroll(memo).max, 0);
  // With wrapping at 32 characters, 100 characters fill three lines with 4 left over, and the
  // expected max is 3.
  WindowHandle wrapped = Add(page, ControlKind::Memo, std::string(100, 'x'), opt::kWordWrap);
  EXPECT_EQ(host_.VerticalScroll(wrapped).max, 3);  // 32 characters a line
}

TEST_F(SimWindowHostTest, RichTextShowsItsTextAndReportsLinks) {
  WindowHandle page = Page();
  WindowHandle rich = Add(page, ControlKind::RichText, "", opt::kReadOnly);
  // The RTF is reduced to text: the font table and the starred group are dropped, \'e9 becomes the
  // byte 0xE9, escaped braces become literal braces, \par becomes CR LF and \tab a tab.
  host_.SetRichText(rich,
                    "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}{\\*\\generator x;}\\f0 Caf\\'e9 \\{one\\}\\par "
                    "See https://example.test\\tab now\\par}");
  EXPECT_EQ(host_.Text(rich), "Caf\xe9 {one}\r\nSee https://example.test\tnow");
  host_.Show(page, false);
  // Only a link that appears in the shown text is reported; the second click produces no event.
  host_.ClickLink(rich, "https://example.test");
  host_.ClickLink(rich, "https://elsewhere.test");
  auto events = Pump();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, WindowEventKind::Link);
  EXPECT_EQ(events[0].text, "https://example.test");
  // A string without RTF markup is shown as it is.
  host_.SetRichText(rich, "plain text");
  EXPECT_EQ(host_.Text(rich), "plain text");
}

// User actions on the window frame become window-level events, and choices the system menu cannot
// take are refused.
TEST_F(SimWindowHostTest, TheWindowsFrameReportsCloseMinimiseAndTheSystemMenu) {
  WindowHandle page = Page();
  host_.SetSystemMenu(page, {Item(1025, "About...")}, false);
  host_.Show(page, false);
  host_.Close(page);
  host_.ChooseSystemMenu(page, 1025);
  host_.ChooseSystemMenu(page, 0xF060);  // Close, greyed
  host_.ChooseSystemMenu(page, 7);
  host_.MinimizeByUser(page);
  auto events = Pump();
  // Five actions give three events; the greyed Close and the unknown id 7 are refused, in that
  // order.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, WindowEventKind::CloseRequest);
  // A close request comes from the frame, not a control, so its control handle is 0.
  EXPECT_EQ(events[0].control, 0u);
  EXPECT_EQ(events[1].kind, WindowEventKind::MenuCommand);
  EXPECT_EQ(events[1].item, 1025);
  EXPECT_EQ(events[2].kind, WindowEventKind::Minimized);
  EXPECT_TRUE(host_.IsMinimized(page));
  EXPECT_TRUE(host_.IsVisible(page));  // a close request leaves the window as it is
  auto refusals = Refusals();
  ASSERT_EQ(refusals.size(), 2u);
  EXPECT_EQ(refusals[0].note, "Close is greyed");
  EXPECT_EQ(refusals[1].note, "no such item in the system menu");
}

// Showing a window logs a description of it and calls the show handler, which can queue the user's
// answer while the engine waits in its loop.
TEST_F(SimWindowHostTest, EveryWindowShownIsRecordedAndCanBeAnsweredWhenItAppears) {
  WindowHandle page = Page();
  WindowHandle name = Add(page, ControlKind::Edit, "", opt::kPassword);
  WindowHandle next = Add(page, ControlKind::Button, "&Next >", opt::kDefaultButton);
  WindowHandle list = Add(page, ControlKind::ListBox);
  host_.SetItems(list, {"a", "b"});
  host_.SetSelection(list, {1});
  // The user answers the page when it shows; the engine waits in its loop for the answer.
  host_.SetShowHandler([&](WindowHandle shown) {
    host_.Type(name, "secret");
    host_.Click(host_.FindControl(shown, "next >"));
  });
  bool answered = false;
  struct : WindowEventSink {
    std::function<void(const WindowEvent&)> on;
    void OnWindowEvent(const WindowEvent& e) override { on(e); }
  } engine;
  // Each event overwrites the flag, so the loop ends when the event just delivered came from the
  // Next button.
  engine.on = [&](const WindowEvent& e) { answered = e.control == next; };
  host_.SetEventSink(&engine);
  host_.Show(page, true);
  while (!answered) ui_.WaitMessage(nullptr);
  EXPECT_EQ(host_.Text(name), "secret");

  auto log = ui_.Log();
  // The show record is the only log entry, so neither the typing nor the click was refused.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, UiKind::Dialog);
  EXPECT_EQ(log[0].caption, "Setup");
  EXPECT_EQ(log[0].note, "modal");
  // The description lists the caption, outer size and modal flag, then each child indented two
  // spaces and list items four, with states in brackets. The edit is still empty because the
  // record is written as the window appears, before the typing.
  EXPECT_EQ(log[0].text,
            "Window \"Setup\" 506x388 (modal)\n"
            "  Edit \"\" [focused]\n"
            "  Button \"&Next >\" [default]\n"
            "  ListBox\n"
            "    \"a\"\n"
            "    \"b\" (selected)\n");
  // The six characters typed appear as six asterisks, because the edit has kPassword.
  EXPECT_NE(host_.Describe(page).find("Edit \"******\""), std::string::npos);  // the typed password, hidden
}

TEST_F(SimWindowHostTest, PopupMenusTakeTheItemTheUsersScriptNames) {
  WindowHandle page = Page();
  WindowHandle tree = Add(page, ControlKind::TreeView);
  MenuItem line = Item(3, "");
  line.separator = true;
  MenuItem greyed = Item(4, "Entire feature will be &unavailable");
  greyed.enabled = false;
  // A menu with two normal items, a separator and a greyed item; the expected results identify
  // items by id.
  std::vector<MenuItem> menu = {Item(1, "&Entire feature will be installed"), Item(2, "Will be &installed"), line, greyed};
  struct Case {
    std::optional<UiAnswer> answer;
    int chosen;
    const char* note;
  } cases[] = {
      {std::nullopt, 0, ""},  // Escape
      {UiAnswer{UiKind::Menu, 0, "will be installed", ""}, 2, ""},
      {UiAnswer{UiKind::Menu, 1, "", ""}, 1, ""},
      {UiAnswer{UiKind::Menu, 4, "", ""}, 0, "the scripted answer names a greyed item"},
      {UiAnswer{UiKind::Menu, 0, "Remove", ""}, 0, "the scripted answer names no item of the menu"},
  };
  // Each case may queue a scripted answer before the menu opens. ShowPopupMenu returns the chosen
  // id, or 0 when nothing is chosen, and logs a Menu record owned by the control's top window.
  for (const auto& c : cases) {
    if (c.answer) ui_.Answer(*c.answer);
    EXPECT_EQ(host_.ShowPopupMenu(tree, 5, 5, menu), c.chosen);
    UiRecord r = ui_.Log().back();
    EXPECT_EQ(r.kind, UiKind::Menu);
    EXPECT_EQ(r.owner, page);
    EXPECT_EQ(r.note, c.note);
  }
  // The logged text lists the items without their ampersands and leaves out the separator.
  EXPECT_EQ(ui_.Log().back().text,
            "Entire feature will be installed\nWill be installed\nEntire feature will be unavailable");
}

TEST_F(SimWindowHostTest, TheTaskbarButtonAndTheTrayIconFollowTheEngine) {
  WindowHandle page = Page();
  // The window has no taskbar button until it is shown, so the thumbnail button is refused.
  EXPECT_FALSE(host_.AddThumbnailButton(page, 0, {}, "About"));  // no taskbar button before it is shown
  host_.Show(page, false);
  EXPECT_TRUE(host_.AddThumbnailButton(page, 0, {}, "About"));
  EXPECT_FALSE(host_.AddThumbnailButton(page, 1, {}, "Again"));
  EXPECT_TRUE(host_.SetTaskbarProgressValue(page, 30, 100));
  EXPECT_TRUE(host_.SetTaskbarProgress(page, TaskbarProgress::Paused));
  EXPECT_TRUE(host_.SetTaskbarOverlay(page, Picture{1, 1, {0xFF000000}}, "Setup"));
  SimTaskbarButton button = host_.TaskbarButton(page);
  EXPECT_EQ(button.progress, TaskbarProgress::Paused);
  EXPECT_EQ(button.done, 30u);
  EXPECT_TRUE(button.overlay);
  EXPECT_EQ(button.thumbnailTooltip, "About");
  // An empty picture removes the overlay.
  host_.SetTaskbarOverlay(page, {}, "");
  EXPECT_FALSE(host_.TaskbarButton(page).overlay);

  // Clicking the tray with no icon is refused during processing.
  host_.ClickTray();  // no icon yet
  EXPECT_TRUE(Pump().empty());
  EXPECT_EQ(Refusals().at(0).note, "no tray icon");
  host_.ShowTrayIcon({}, "Photo Viewer");
  // Both actions happen while the page is minimised, and both are delivered in the order made.
  host_.ClickTray(true);
  host_.Minimize(page);
  host_.ClickThumbnailButton(page, 0);
  auto events = Pump();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, WindowEventKind::TrayDoubleClick);
  EXPECT_EQ(events[1].kind, WindowEventKind::ThumbnailButton);
  EXPECT_EQ(events[1].window, page);

  // A balloon is recorded in the UI log with its title and text.
  EXPECT_TRUE(host_.ShowBalloon("Setup", "Done", BalloonIcon::Info, 10000));
  UiRecord balloon = ui_.Log().back();
  EXPECT_EQ(balloon.kind, UiKind::Balloon);
  EXPECT_EQ(balloon.caption, "Setup");
  EXPECT_EQ(balloon.text, "Done");
  host_.RemoveTrayIcon();
  EXPECT_FALSE(host_.TrayIconVisible());
}

// A tab strip keeps one selected tab while it has items and reports the user's pick; controls on
// its page behave as they do anywhere else.
TEST_F(SimWindowHostTest, ATabStripShowsOneTabAndTellsWhichTheUserPicks) {
  WindowHandle page = Page();
  WindowHandle tabs = Add(page, ControlKind::Tabs, "", 0, {10, 10, 300, 200});
  // The page area is taken before any tabs exist, so the panel's bounds do not depend on the
  // items.
  WindowHandle sheet = Add(tabs, ControlKind::Panel, "", 0, host_.TabPageArea(tabs));
  WindowHandle option = Add(sheet, ControlKind::CheckBox, "Fast");
  // For a 300x200 strip the page area is {2, 23, 296, 175}: 300 - 4 wide and 200 - 23 - 2 high.
  EXPECT_EQ(host_.TabPageArea(tabs), (Rect{2, 23, 296, 175}));
  EXPECT_TRUE(host_.Selection(tabs).empty());
  host_.SetItems(tabs, {"General", "Advanced"});
  // Adding items selects the first tab, and an empty selection request leaves a tab selected.
  EXPECT_EQ(host_.Selection(tabs), std::vector<int>{0});  // a tab is always shown
  host_.SetSelection(tabs, {});
  EXPECT_EQ(host_.Text(tabs), "General");
  host_.SetSelection(tabs, {1});
  EXPECT_EQ(host_.Text(tabs), "Advanced");
  host_.Show(page, false);
  host_.Choose(tabs, 0);
  host_.Click(option);
  auto events = Pump();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, WindowEventKind::Select);
  EXPECT_EQ(events[0].control, tabs);
  EXPECT_EQ(events[0].item, 0);
  EXPECT_EQ(events[1].control, option);  // the controls on a page work as anywhere
  // In the description the tab items come four spaces in, followed by the page panel at the same
  // depth.
  EXPECT_NE(host_.Describe(page).find("Tabs\n    \"General\" (selected)\n    \"Advanced\"\n    Panel\n"),
            std::string::npos)
      << host_.Describe(page);
}

// An up-down control steps and clamps its position within its range, or wraps when it has kWrap,
// and writes the position into its buddy.
TEST_F(SimWindowHostTest, AnUpDownStepsItsPositionAndShowsItInItsBuddy) {
  WindowHandle page = Page();
  WindowHandle edit = Add(page, ControlKind::Edit, "", 0, {10, 10, 80, 22});
  WindowHandle spin = Add(page, ControlKind::UpDown, "", opt::kVertical, {0, 0, 17, 22});
  WindowHandle wraps = Add(page, ControlKind::UpDown, "", opt::kVertical | opt::kWrap);
  // Attaching the buddy moves the arrows to the edit's right: the edit shrinks from 80 to 80 - 17
  // = 63 wide, and the up-down sits at left 10 + 63 = 73.
  host_.SetBuddy(spin, edit);
  EXPECT_EQ(host_.BuddyOf(spin), edit);
  EXPECT_EQ(host_.Bounds(edit), (Rect{10, 10, 63, 22}));  // the arrows take their room at its right
  EXPECT_EQ(host_.Bounds(spin), (Rect{73, 10, 17, 22}));
  host_.SetRange(spin, 1, 10);
  host_.SetPosition(spin, 3);
  host_.SetRange(wraps, 0, 2);
  // The buddy's text follows the position at once, and setting it from the engine side raises no
  // events.
  EXPECT_EQ(host_.Text(edit), "3");
  EXPECT_TRUE(Pump().empty());
  host_.Show(page, false);

  struct Case {
    std::function<void()> act;
    int position;  // -1: no event
  } cases[] = {
      {[&] { host_.Spin(spin, 2); }, 5},
      {[&] { host_.Spin(spin, 20); }, 10},  // stops at the end
      {[&] { host_.Spin(spin, 1); }, -1},   // already there
      {[&] { host_.Type(edit, "7"); host_.Spin(spin, -1); }, 6},  // from what was typed
      {[&] { host_.Spin(wraps, -1); }, 2},  // round to the other end
  };
  for (const auto& c : cases) {
    // The comma operator runs the action before the pump. Events from the buddy edit are dropped
    // so that only the up-down's Change remains to check.
    auto events = (c.act(), Pump());
    std::erase_if(events, [&](const WindowEvent& e) { return e.control == edit; });
    if (c.position < 0) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    ASSERT_EQ(events.size(), 1u) << c.position;
    EXPECT_EQ(events[0].kind, WindowEventKind::Change);
    EXPECT_EQ(events[0].item, c.position);
  }
  // The last case spun the unbuddied up-down, so the edit still shows the 6 from the case before.
  EXPECT_EQ(host_.Text(edit), "6");
  host_.Type(edit, "8");
  Pump();
  EXPECT_EQ(host_.Position(spin), 8);  // what the user typed counts
  host_.Type(edit, "80");
  Pump();
  // 80 lies outside 1..10, so the typed text leaves the position at 8.
  EXPECT_EQ(host_.Position(spin), 8);  // outside the range it does not
}

// An animation can be opened from a built-in animation or from a file that the simulated file
// system holds; it plays only after a successful open.
TEST_F(SimWindowHostTest, AnAnimationPlaysACommonAnimationOrAnAviFile) {
  WindowHandle page = Page();
  WindowHandle video = Add(page, ControlKind::Animation);
  // The ASSERT inside the lambda returns from the lambda only, not from the test.
  auto write = [&](const std::string& path, std::string_view bytes) {
    ErrorCode error = 0;
    auto file = machine_.Files().OpenWrite(path, error);
    ASSERT_TRUE(file);
    file->Write(bytes.data(), bytes.size());
    file->Close();
  };
  // The byte count is given explicitly so the embedded zero bytes stay in the data.
  write("C:\\copy.avi", std::string_view("RIFF\x10\0\0\0AVI LIST", 16));
  write("C:\\notes.txt", "not a video");
  EXPECT_FALSE(host_.PlayAnimation(video, true));  // nothing to play yet
  EXPECT_TRUE(host_.OpenAnimation(video, CommonAnimation::CopyFiles));
  EXPECT_TRUE(host_.PlayAnimation(video, true));
  SimAnimation a = host_.AnimationOf(video);
  EXPECT_EQ(a.common, CommonAnimation::CopyFiles);
  EXPECT_TRUE(a.playing);
  EXPECT_NE(host_.Describe(page).find("Animation [copy files, playing]"), std::string::npos);

  // The text file and the missing path are both refused, and after those failed opens there is
  // nothing left to play.
  EXPECT_FALSE(host_.OpenAnimationFile(video, "C:\\notes.txt"));
  EXPECT_FALSE(host_.OpenAnimationFile(video, "C:\\missing.avi"));
  EXPECT_FALSE(host_.PlayAnimation(video, true));
  EXPECT_TRUE(host_.OpenAnimationFile(video, "C:\\copy.avi"));
  a = host_.AnimationOf(video);
  EXPECT_FALSE(a.common);
  EXPECT_EQ(a.file, "C:\\copy.avi");
  EXPECT_FALSE(a.playing);  // opening stops what played
  // A label is not an animation control, so opening a built-in animation on it fails.
  EXPECT_FALSE(host_.OpenAnimation(Add(page, ControlKind::Label), CommonAnimation::FindFile));
}

// Decorative controls are described with their settings and do not take the focus; a shape takes
// clicks and a bevel refuses them.
TEST_F(SimWindowHostTest, BevelsShapesAndButtonsWithPicturesShowAsSet) {
  WindowHandle page = Page();
  WindowHandle frame = Add(page, ControlKind::Bevel);
  WindowHandle dot = Add(page, ControlKind::Shape);
  WindowHandle install = Add(page, ControlKind::Button, "&Install");
  Add(page, ControlKind::Button, "Help", opt::kFlat);
  host_.SetBevel(frame, {BevelShape::TopLine, true});
  host_.SetShape(dot, {ShapeKind::Circle, 0x0000FF, true, 0, 2});
  host_.SetPicture(install, Picture{1, 1, {0xFF00FF00}});
  host_.Show(page, false);
  EXPECT_EQ(host_.FocusedControl(), install);  // neither bevels, shapes nor speed buttons take it
  // Install is described as the default button although it was made without kDefaultButton,
  // because it holds the focus.
  EXPECT_EQ(host_.Describe(page),
            "Window \"Setup\" 506x388\n"
            "  Bevel [top line, raised]\n"
            "  Shape [circle]\n"
            "  Button \"&Install\" [default, picture, focused]\n"
            "  Button \"Help\" [flat]\n");
  // A shape is clicked like a button.
  host_.Click(dot);
  host_.Click(frame);
  auto events = Pump();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, WindowEventKind::Click);
  EXPECT_EQ(events[0].control, dot);
  EXPECT_EQ(Refusals().at(0).note, "a Bevel does not take clicks");
}

// The default role moves to a focused button, and Alt with a letter acts on the next control,
// after the focus, whose text marks that letter.
TEST_F(SimWindowHostTest, TheDefaultButtonFollowsTheFocusAndAltPressesTheMarkedLetter) {
  WindowHandle page = Page();
  WindowHandle label = Add(page, ControlKind::Label, "&Destination:");
  WindowHandle edit = Add(page, ControlKind::Edit);
  WindowHandle box = Add(page, ControlKind::CheckBox, "&Desktop icon");
  WindowHandle back = Add(page, ControlKind::Button, "< &Back");
  WindowHandle next = Add(page, ControlKind::Button, "&Next >", opt::kDefaultButton);
  WindowHandle hidden = Add(page, ControlKind::Button, "&Hidden", opt::kHidden);
  host_.Show(page, false);
  host_.Focus(box);
  // Reports whether Back and Next carry the default mark in the description, in that order.
  auto defaults = [&] {
    std::string d = host_.Describe(page);
    return std::make_pair(d.find("Back\" [default") != std::string::npos, d.find("Next >\" [default") != std::string::npos);
  };
  EXPECT_EQ(defaults(), std::make_pair(false, true));
  host_.Focus(back);
  EXPECT_EQ(defaults(), std::make_pair(true, false));  // Enter would press Back now
  host_.Focus(edit);
  EXPECT_EQ(defaults(), std::make_pair(false, true));

  struct Case {
    char letter;
    WindowHandle clicked;  // 0: none
    WindowHandle focused;
    const char* refusal;
  } cases[] = {
      {'d', box, box, ""},   // the search starts at the focus: the check box comes first
      {'B', back, back, ""},
      {'d', 0, edit, ""},    // from Back round to the label: the focus moves past it
      {'n', next, next, ""},
      {'h', 0, next, "no control has that letter"},  // the one with it is hidden
  };
  for (const auto& c : cases) {
    ui_.ClearLog();
    host_.PressMnemonic(page, c.letter);
    auto events = Pump();
    if (c.clicked) {
      ASSERT_EQ(events.size(), 1u) << c.letter;
      EXPECT_EQ(events[0].control, c.clicked);
    } else {
      EXPECT_TRUE(events.empty()) << c.letter;
    }
    EXPECT_EQ(host_.FocusedControl(), c.focused) << c.letter;
    auto refusals = Refusals();
    EXPECT_EQ(refusals.empty() ? "" : refusals[0].note, c.refusal);
  }
  // FindControl also finds a hidden button, matching "Hidden" against "&Hidden".
  EXPECT_EQ(hidden, host_.FindControl(page, "Hidden"));
  EXPECT_NE(label, 0u);
  // Shown again, the page gives the focus back to the control that had it.
  host_.Hide(page);
  host_.Show(page, false);
  EXPECT_EQ(host_.FocusedControl(), next);
}

// Only the user's switches between windows produce Activated events, never the engine's own Show.
TEST_F(SimWindowHostTest, TheUserSwitchingWindowsIsReported) {
  WindowHandle page = Page();
  host_.Show(page, false);
  EXPECT_TRUE(Pump().empty());  // the engine's showing is not reported
  // Three calls give two events, with items 0 and then 1; the third call, a repeat of the second,
  // adds none.
  host_.ActivateByUser(0);
  host_.ActivateByUser(page);
  host_.ActivateByUser(page);
  auto events = Pump();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, WindowEventKind::Activated);
  EXPECT_EQ(events[0].window, page);
  EXPECT_EQ(events[0].item, 0);
  EXPECT_EQ(events[1].item, 1);
}

// On each profile the glass settings are stored whatever the system can show, and the glass
// margins drag the window unless a control is under the point.
TEST(SimWindowHostSystems, GlassComesWithCompositionAndDragsTheWindowEverywhere) {
  struct Case {
    OsProfile profile;
    bool glass;
    bool captionHidden;
  } cases[] = {
      {profiles::WindowsXpSp3(), false, false},
      {profiles::WindowsVistaSp2(), true, true},
      {profiles::Windows7Sp1(), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile.name);
    platform::sim::testing::TempRoot root;
    SimPlatform machine(root.Path(), c.profile);
    SimWindowHost& host = machine.SimWindows();
    WindowSpec spec;
    spec.clientWidth = 400;
    spec.clientHeight = 300;
    WindowHandle window = host.CreateTopWindow(spec);
    host.CreateControl(window, {ControlKind::Button, {300, 260, 80, 25}, "Next"});
    // The return value says whether the system shows glass. The frame itself is stored either way,
    // and GlassOf reads back its top margin of 60.
    EXPECT_EQ(host.SetGlassFrame(window, {true, 0, 60, 0, 50, false}), c.glass);
    EXPECT_EQ(host.SetCaptionHidden(window, true), c.captionHidden);
    // The fill rectangle is kept as given and counted below whether or not glass is shown.
    host.SetClientFills(window, {{{0, 0, 400, 60}, 0x80000000 | 27, 0x80000000 | 28}});
    SimGlass g = host.GlassOf(window);
    EXPECT_EQ(g.frame.top, 60);
    EXPECT_EQ(g.shown, c.glass);
    EXPECT_EQ(g.captionHidden, c.captionHidden);
    EXPECT_EQ(g.fills.size(), 1u);
    host.Show(window, false);
    Rect before = host.Bounds(window);
    // The margins drag the window whether the system shows glass or not.
    host.DragAt(window, 200, 10, 30, 20);   // the top margin
    host.DragAt(window, 200, 150, 5, 5);    // inside: no glass
    host.DragAt(window, 310, 270, 5, 5);    // the button on the bottom margin
    machine.SimUi().ProcessMessages();
    EXPECT_EQ(host.Bounds(window).left, before.left + 30);
    EXPECT_EQ(host.Bounds(window).top, before.top + 20);
    std::vector<std::string> notes;
    for (const auto& r : machine.SimUi().Log())
      if (r.source == UiRecord::Source::Failed) notes.push_back(r.note);
    EXPECT_EQ(notes, (std::vector<std::string>{"the point is not on glass", "a control is at the point"}));
    // A sheet of glass is glass everywhere.
    host.SetGlassFrame(window, {true, 0, 0, 0, 0, true});
    host.DragAt(window, 200, 150, -30, -20);
    machine.SimUi().ProcessMessages();
    EXPECT_EQ(host.Bounds(window), before);
  }
}

// The taskbar calls and balloons succeed only on the profiles that have them, and fail without
// error otherwise.
TEST(SimWindowHostSystems, TheTaskbarIsThereFromWindows7AndBalloonsFrom2000) {
  struct Case {
    OsProfile profile;
    bool taskbar;
    bool balloons;
  } cases[] = {
      {profiles::Windows98(), false, false},
      {profiles::WindowsXpSp3(), false, true},
      {profiles::WindowsVistaSp2(), false, true},
      {profiles::Windows7Sp1(), true, true},
      {profiles::Windows8(), true, true},
  };
  for (const auto& c : cases) {
    platform::sim::testing::TempRoot root;
    SimPlatform machine(root.Path(), c.profile);
    WindowHost& host = machine.Windows();
    WindowHandle window = host.CreateTopWindow({});
    EXPECT_EQ(host.SetTaskbarProgress(window, TaskbarProgress::Error), c.taskbar) << c.profile.name;
    EXPECT_EQ(host.ShowBalloon("t", "x", BalloonIcon::Warning, 10000), c.balloons) << c.profile.name;
  }
}

}  // namespace
}  // namespace qv::platform::sim
