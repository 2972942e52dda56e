/*
 * Runs whole wizards on the simulated platform. Each test writes .dfm and .zelf files into the
 * support folder, builds a script, loads every dialog through the run wiring and runs the
 * interpreter. A show handler plays the user: it records each shown window's text and runs the
 * next queued action on it, or presses Next once the queue is empty. The test's own script
 * commands call probes that look at windows in the middle of a run. The cases cover navigation,
 * skipped pages, cancel questions, silent runs, binding, placement, tab order, worker progress,
 * hiding, the thumbnail button and the tray.
 */
#include "ui/dialog_pool.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <thread>

#include "common/engine_error.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"
#include "script/interpreter.h"
#include "support/engine_table.h"
#include "support/function_worker.h"
#include "support/run_wiring.h"
#include "support/script_builder.h"

namespace qv::ui {
namespace {

using testing::ScriptLine;
using Action = std::function<void(platform::sim::SimWindowHost&, platform::WindowHandle)>;

// A wizard page: caption, size, the three buttons and what else it holds.
std::string Page(const std::string& caption, const std::string& more = "", int width = 400, int height = 300) {
  // The Tags give the buttons their roles: Next 1, Back 2, Cancel 3. The text in more goes after
  // the buttons.
  return "object Page: TPoolTemplate\n  Caption = '" + caption + "'\n  ClientWidth = " + std::to_string(width) +
         "\n  ClientHeight = " + std::to_string(height) +
         "\n  object btnBack: TButton\n    Caption = '< &Back'\n    Tag = 2\n  end\n"
         "  object btnNext: TButton\n    Caption = '&Next >'\n    Tag = 1\n  end\n"
         "  object btnCancel: TButton\n    Caption = 'Cancel'\n    Tag = 3\n  end\n" +
         more + "end\n";
}

// The user: one action for each window shown, in order; once they run out, Next.
class WizardTest : public ::testing::Test {
 protected:
  WizardTest() : machine(root.Path()), trace(machine) {
    values.exePath = "C:\\Setup\\demo.exe";
    values.exeFolder = "C:\\Setup\\";
    values.tempFolder = machine.Env().TempFolder();
    // DialogPool reads from startup.supportFolder, so the pages written by PutDialog land where
    // Load looks for them.
    values.supportFolder = values.tempFolder + "zel1\\";
    machine.Files().CreateFolderTree(values.supportFolder);
    machine.SimWindows().SetShowHandler([this](platform::WindowHandle w) {
      shown.push_back(machine.Windows().Text(w));
      // Each shown window takes one action from the front of the queue; once the queue is empty,
      // Next is pressed.
      Action act = actions.empty() ? Press("&Next >") : actions.front();
      if (!actions.empty()) actions.pop_front();
      act(machine.SimWindows(), w);
    });
  }

  void PutDialog(const std::string& name, const std::string& form, const std::string& rules = "") {
    machine.Files().WriteWholeFile(values.supportFolder + name + ".dfm", form);
    // The rules file is the form's name plus .zelf, which is the path DialogPool::Load reads.
    machine.Files().WriteWholeFile(values.supportFolder + name + ".dfm.zelf", rules);
  }
  static Action Press(const std::string& caption) {
    return [caption](platform::sim::SimWindowHost& host, platform::WindowHandle w) {
      host.Click(host.FindControl(w, caption));
    };
  }
  int Run(const std::vector<ScriptLine>& lines, const std::string& arguments = "") {
    values.commandLine = services::ParseCommandLine("\"C:\\Setup\\demo.exe\" " + arguments);
    // Silence comes from the command line, for example "/s".
    store.SetSilent(values.commandLine.silent);
    script = std::make_unique<script::Script>(testing::BuildScript(lines));
    script::EngineContext engine{machine, store, *script, trace, messages, values};
    testing::RunWiring subsystems(engine);
    // All dialogs are loaded before the interpreter runs, so the count covers every Display Dialog
    // line.
    subsystems.dialogs.LoadAll();
    dialogCount = subsystems.dialogs.Count();
    script::Interpreter interpreter(engine, table);
    try {
      interpreter.Run();
    } catch (const ProcessExit& e) {
      ADD_FAILURE() << "the script ended the process with " << e.ExitCode();
      return e.ExitCode();
    }
    return interpreter.ExitCode();
  }
  static ScriptLine Show(const std::string& dialog, const std::string& skipVariable = "",
                         const std::string& skipValue = "") {
    // The parameters are the dialog, the result variable, "TRUE" for modal, and the skip variable
    // and skip value in the fourth and sixth places.
    return {"Display Dialog", {dialog, "RESULT", "TRUE", skipVariable, "", skipValue}};
  }

  platform::sim::testing::TempRoot root;
  platform::sim::SimPlatform machine;
  script::VariableStore store;
  services::EngineMessages messages;
  services::TraceLog trace;
  services::StartupValues values;
  std::unique_ptr<script::Script> script;
  // Commands of the test's own: a handler is a plain function, so each runs the probe
  // of its name.
  static inline std::map<std::string, std::function<void(script::CommandContext&)>> probes;
  // Each of the three names is added to the engine's table; its handler looks up the probe by the
  // command's name.
  script::CommandTable table = [] {
    script::CommandTable t = testing::EngineTable();
    for (const char* name : {"Look", "Busy Worker", "Look Again"})
      t.Add(name, [](script::CommandContext& c) { probes.at(c.Name())(c); });
    return t;
  }();
  // Probes are static, so they are cleared after each test.
  ~WizardTest() override { probes.clear(); }
  std::deque<Action> actions;
  std::vector<std::string> shown;
  size_t dialogCount = 0;
};

TEST_F(WizardTest, NavigationThroughAWizardLoop) {
  PutDialog("welcome", Page("Welcome"));
  PutDialog("licence", Page("Licence"));
  PutDialog("ready", Page("Ready"));
  const std::vector<ScriptLine> wizard = {{"Wizard Loop"}, Show("welcome"), Show("licence"), Show("ready"), {"End"}};
  struct Case {
    const char* name;
    std::vector<Action> actions;
    std::vector<std::string> pages;
    const char* result;
  } cases[] = {
      {"forward", {}, {"Welcome", "Licence", "Ready"}, "NEXT"},
      {"back and forth", {Press("&Next >"), Press("< &Back"), Press("&Next >"), Press("&Next >")},
       {"Welcome", "Licence", "Welcome", "Licence", "Ready"}, "NEXT"},
      {"back on the first page leaves the loop", {Press("< &Back")}, {"Welcome"}, "BACK"},
  };
  for (const auto& c : cases) {
    actions.assign(c.actions.begin(), c.actions.end());
    shown.clear();
    // Cleared between cases, so one case's RESULT does not leak into the next.
    store.Clear();
    Run(wizard);
    EXPECT_EQ(dialogCount, 3u);
    std::vector<std::string> pages;
    // A shown window's text begins with the caption before " - ", and only that part is compared.
    for (const auto& s : shown) pages.push_back(s.substr(0, s.find(" - ")));
    EXPECT_EQ(pages, c.pages) << c.name;
    EXPECT_EQ(store.Get("RESULT"), c.result) << c.name;
  }
}

TEST_F(WizardTest, SkippedPagesAreStepedOverInBothDirections) {
  PutDialog("one", Page("One"));
  PutDialog("two", Page("Two"));
  PutDialog("three", Page("Three"));
  // With EXPRESS set, page Two is skipped going both ways: Next, Back, Next, Next shows One,
  // Three, One, Three.
  actions = {Press("&Next >"), Press("< &Back"), Press("&Next >"), Press("&Next >")};
  Run({{"Set Variable", {"EXPRESS", "TRUE"}},
       {"Wizard Loop"},
       Show("one"),
       Show("two", "$EXPRESS$", "TRUE"),
       Show("three"),
       {"End"}});
  std::vector<std::string> pages;
  for (const auto& s : shown) pages.push_back(s.substr(0, s.find(" - ")));
  EXPECT_EQ(pages, (std::vector<std::string>{"One", "Three", "One", "Three"}));
}

TEST_F(WizardTest, CancelAskedAndAnswered) {
  PutDialog("welcome", Page("Welcome"));
  PutDialog("ready", Page("Ready"));
  // No: nothing changes and the user goes on; then Yes: the script sees CANCEL.
  machine.SimUi().AnswerMessageBox(platform::mb::kIdNo);
  machine.SimUi().AnswerMessageBox(platform::mb::kIdYes);
  // On the first page, Cancel is answered No and then Next goes on; on the second page, Cancel is
  // answered Yes.
  actions = {[](auto& host, auto w) {
               host.Click(host.FindControl(w, "Cancel"));
               host.Click(host.FindControl(w, "&Next >"));
             },
             Press("Cancel")};
  Run({{"Wizard Loop"}, Show("welcome"), Show("ready"), {"End"}});
  EXPECT_EQ(store.Get("RESULT"), "CANCEL");
  EXPECT_EQ(store.Get("KORV_IsCancelled"), "TRUE");
  auto log = machine.SimUi().Log();
  int questions = 0;
  for (const auto& r : log)
    if (r.text == "Are you sure you want to cancel?") {
      ++questions;
      EXPECT_EQ(r.caption, "Demo - Quorvane Wizard");
      EXPECT_EQ(r.style, platform::mb::kYesNo | platform::mb::kIconQuestion | 0x100u);
    }
  // One question for each click on Cancel.
  EXPECT_EQ(questions, 2);
}

TEST_F(WizardTest, ASilentRunShowsNothingAndGoesOn) {
  PutDialog("welcome", Page("Welcome"));
  // The last line is a non-modal display, and its result goes to OTHER.
  Run({{"Wizard Loop"}, Show("welcome"), {"End"}, {"Display Dialog", {"welcome", "OTHER", "FALSE", "", "", ""}}}, "/s");
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(store.Get("RESULT"), "NEXT");
  // Without a modal loop: no window to hand the script.
  EXPECT_EQ(store.Get("OTHER"), "NOTMODAL");
  EXPECT_EQ(store.Get("WINDOWHANDLE"), "0");
}

TEST_F(WizardTest, TypingIntoABoundEditAndARuleThatNeedsACheck) {
  PutDialog("details",
            Page("Details",
                 "  object edtName: TEdit\n    Hint = 'USERNAME'\n    Tag = 3\n  end\n"
                 "  object chkAgree: TRzCheckBox\n    Caption = 'I agree'\n    Hint = 'AGREED'\n  end\n"),
            "IF (chkAgree.Checked = True)  THEN  btnNext.Enabled := True;\n"
            "IF (chkAgree.Checked <> True)  THEN  btnNext.Enabled := False;\n");
  // With AGREED false, the rules start with Next disabled.
  store.Set("AGREED", "FALSE");
  actions = {[this](auto& host, auto w) {
    // Next is off until the box is checked: a click on it is refused.
    EXPECT_FALSE(machine.Windows().IsEnabled(host.FindControl(w, "&Next >")));
    // The bound edit is found by its text, which shows the value of USERNAME.
    for (platform::WindowHandle c : host.Children(w))
      if (machine.Windows().Text(c) == store.Get("USERNAME")) host.Type(c, "Ann Smith");
    host.Click(host.FindControl(w, "I agree"));
    host.Click(host.FindControl(w, "&Next >"));
  }};
  Run({{"Wizard Loop"}, Show("details"), {"End"}});
  EXPECT_EQ(store.Get("USERNAME"), "Ann Smith");
  EXPECT_EQ(store.Get("AGREED"), "TRUE");
  EXPECT_EQ(store.Get("RESULT"), "NEXT");
}

TEST_F(WizardTest, PagesOfOneSizeKeepTheirPlaceAndAnotherSizeIsCentred) {
  PutDialog("a", Page("A"));
  PutDialog("b", Page("B"));
  PutDialog("c", Page("C", "", 500, 360));
  std::vector<platform::Rect> places;
  auto record = [&](auto& host, platform::WindowHandle w) {
    places.push_back(machine.Windows().Bounds(w));
    host.Click(host.FindControl(w, "&Next >"));
  };
  // Only the first page is dragged to (10,20).
  actions = {[&](auto& host, platform::WindowHandle w) {
               // The user drags the first page elsewhere.
               machine.Windows().SetBounds(w, {10, 20, machine.Windows().Bounds(w).width,
                                               machine.Windows().Bounds(w).height});
               record(host, w);
             },
             record, record};
  Run({{"Wizard Loop"}, Show("a"), Show("b"), Show("c"), {"End"}});
  ASSERT_EQ(places.size(), 3u);
  // Page B has the same size as A, so it opens where A was dragged.
  EXPECT_EQ(places[1].left, 10);
  EXPECT_EQ(places[1].top, 20);
  // Page C, at 500x360, differs in size and is centred.
  EXPECT_NE(places[2].left, 10);  // centred
}

TEST_F(WizardTest, TabOrderDecidesTheFocusAndDrawnControlsLieUnderTheWindowedOnes) {
  const std::string controls =
      "  object banner: TImage\n    Width = 400\n    Height = 60\n  end\n"
      "  object heading: TLabel\n    Caption = 'Heading'\n  end\n"
      "  object edtName: TEdit\n    Text = 'name'\n    TabOrder = 1\n  end\n"
      "  object edtFolder: TEdit\n    Text = 'folder'\n    TabOrder = 0\n  end\n";
  std::string form = Page("Order", controls);
  PutDialog("order", form);
  std::string active = Page("Active", controls);
  // ActiveControl goes into the form's own properties, before its first child object.
  active.insert(active.find("  object "), "  ActiveControl = edtName\n");
  PutDialog("active", active);
  std::vector<std::string> order;
  std::vector<std::string> focused;
  auto look = [&](platform::sim::SimWindowHost& host, platform::WindowHandle w) {
    order.clear();
    for (platform::WindowHandle c : host.Children(w)) order.push_back(machine.Windows().Text(c));
    // Once the window is up, as the user sees it.
    machine.SimUi().Post([&] { focused.push_back(machine.Windows().Text(machine.SimWindows().FocusedControl())); });
    host.Click(host.FindControl(w, "&Next >"));
  };
  actions = {look, look};
  Run({Show("order"), Show("active")});
  // The buttons have no tab order of their own: the edits move in among them.
  EXPECT_EQ(order, (std::vector<std::string>{"folder", "< &Back", "name", "&Next >", "Cancel", "Heading", ""}));
  // With no ActiveControl, focus goes to TabOrder 0; with one, it goes to the control named.
  EXPECT_EQ(focused, (std::vector<std::string>{"folder", "name"}));
}

using testing::FunctionWorker;

TEST_F(WizardTest, ANonModalDialogFollowsProgressAndAWorker) {
  PutDialog("progress", Page("Installing",
                             "  object bar: TProgressBar\n    Tag = 1\n  end\n"
                             "  object status: TStaticText\n    Tag = 1\n    Caption = 'status'\n  end\n"));
  platform::WindowHandle window = 0;
  // No click is made: a non-modal dialog has no loop waiting for a button.
  actions.push_back([&](platform::sim::SimWindowHost&, platform::WindowHandle w) { window = w; });
  auto control = [&](platform::ControlKind kind) -> platform::WindowHandle {
    for (platform::WindowHandle c : machine.SimWindows().Children(window))
      if (machine.SimWindows().KindOf(c) == kind) return c;
    return 0;
  };
  int afterSet = -1;
  probes["Look"] = [&](script::CommandContext&) {
    afterSet = machine.Windows().Position(control(platform::ControlKind::ProgressBar));
  };
  // A worker busy for two refresh intervals: the dialog shows what it reports.
  probes["Busy Worker"] = [&](script::CommandContext& c) {
    machine.SimSys().SimTime().Freeze(1);
    const uint64_t start = machine.SimSys().SimTime().NowMs();
    c.Slots().Workers().Run(std::make_shared<FunctionWorker>([&](script::WorkerContext& w) {
                              // The worker keeps reporting for 2500 ms of simulated time, which
                              // spans two refresh intervals of 1000 ms.
                              while (machine.SimSys().SimTime().NowMs() < start + 2500) {
                                w.Report("copying readme.txt", 0, 200, 150);
                                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                              }
                            }),
                            script::worker_kind::kFindAllFiles, {});
  };
  int afterWorker = -1;
  std::string statusAfterWorker;
  probes["Look Again"] = [&](script::CommandContext&) {
    afterWorker = machine.Windows().Position(control(platform::ControlKind::ProgressBar));
    statusAfterWorker = machine.Windows().Text(control(platform::ControlKind::Label));
  };
  Run({{"Display Dialog", {"progress", "RESULT", "FALSE", "", "", ""}},
       {"Set Variable", {"PROGRESS", "40"}},
       {"Look"},
       {"Busy Worker"},
       {"Look Again"}});
  EXPECT_EQ(store.Get("RESULT"), "NOTMODAL");
  // The Set Variable of PROGRESS to 40 reaches the bar through BeforeLine before Look runs.
  EXPECT_EQ(afterSet, 40);
  EXPECT_EQ(afterWorker, 150);  // of 200
  EXPECT_EQ(statusAfterWorker, "copying readme.txt");
}

TEST_F(WizardTest, HidingANonModalDialogClearsItsHandle) {
  PutDialog("progress", Page("Installing"));
  Run({{"Display Dialog", {"progress", "RESULT", "FALSE", "", "", ""}},
       {"Set Variable", {"WH", "$WINDOWHANDLE$"}},
       {"Hide Dialog"}});
  EXPECT_EQ(store.Get("RESULT"), "NOTMODAL");
  // The handle is captured while the dialog is shown; after Hide Dialog, WINDOWHANDLE reads 0.
  EXPECT_NE(store.Get("WH"), "0");
  EXPECT_EQ(store.Get("WINDOWHANDLE"), "0");
}

// On Windows 7 and later the shown page gets the taskbar's thumbnail button a moment
// after it is shown; older systems have no such taskbar and nothing is tried.
TEST_F(WizardTest, TheThumbnailButtonComesAMomentAfterThePageOnWindows7) {
  struct Case {
    platform::sim::OsProfile profile;
    int button;
  };
  // The Windows 7 SP1 profile expects button id 0; the XP SP3 profile expects none, shown as -1.
  for (const Case& c : {Case{platform::sim::profiles::Windows7Sp1(), 0}, Case{platform::sim::profiles::WindowsXpSp3(), -1}}) {
    machine.SetProfile(c.profile);
    PutDialog("progress", Page("Installing"));
    platform::WindowHandle window = 0;
    actions.push_back([&](platform::sim::SimWindowHost&, platform::WindowHandle w) { window = w; });
    platform::sim::SimTaskbarButton before, after;
    probes["Look"] = [&](script::CommandContext&) {
      before = machine.SimWindows().TaskbarButton(window);
      // Advancing 400 ms passes the 314 ms retry delay, so the one-shot timer fires during
      // ProcessMessages.
      machine.SimSys().SimTime().Advance(400);
      machine.Ui().ProcessMessages();
      after = machine.SimWindows().TaskbarButton(window);
    };
    Run({{"Display Dialog", {"progress", "RESULT", "FALSE", "", "", ""}}, {"Look"}});
    EXPECT_EQ(before.thumbnailButton, -1);
    EXPECT_EQ(after.thumbnailButton, c.button);
    if (c.button >= 0) {
      EXPECT_EQ(after.thumbnailTooltip, "About Quorvane");
    }
  }
}

// Minimised while the tray icon shows, the wizard goes to the tray; a page displayed
// meanwhile waits there and comes back with the wizard at a click on the icon.
TEST_F(WizardTest, MinimisedToTheTrayAPageWaitsUntilTheWizardComesBack) {
  PutDialog("progress", Page("Installing"));
  PutDialog("done", Page("Done"));
  machine.Windows().ShowTrayIcon({}, "Demo");
  platform::WindowHandle progress = 0;
  actions.push_back([&](platform::sim::SimWindowHost& host, platform::WindowHandle w) {
    progress = w;
    // Minimised while the tray icon shows, the window is hidden and the wizard goes to the tray.
    host.MinimizeByUser(w);
  });
  bool hiddenInTray = false;
  size_t shownAtClick = 99;
  probes["Look"] = [&](script::CommandContext&) {
    machine.Ui().ProcessMessages();
    hiddenInTray = !machine.Windows().IsVisible(progress);
    // The click comes while the next page waits for its answer, not yet shown.
    machine.SimUi().Post([&] {
      shownAtClick = shown.size();
      machine.SimWindows().ClickTray();
    });
  };
  Run({{"Display Dialog", {"progress", "RESULT", "FALSE", "", "", ""}}, {"Look"}, Show("done")});
  EXPECT_TRUE(hiddenInTray);
  EXPECT_EQ(shownAtClick, 1u);
  // The done page is shown only after the tray click, and then Next is pressed on it.
  ASSERT_EQ(shown.size(), 2u);  // the done page, after the click
  EXPECT_EQ(store.Get("RESULT"), "NEXT");
}

}  // namespace
}  // namespace qv::ui
