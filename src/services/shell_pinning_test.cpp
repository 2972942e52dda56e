/*
 * Tests pinning, pin passes and record parsing against a SimPlatform whose shell ops record verb
 * calls and keep pinned items as files in the pinned folders. The PinTest fixture builds a program
 * and a shortcut to it on a Windows 7 SP1 profile. Its Pin helper pins that shortcut and collects
 * each reported verb as "name position/count". Other tests build their own machines for other
 * profiles. GermanPinTest adds a second language's resource module and menu texts.
 */
#include "services/shell_pinning.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"
#include "platform/sim/version_resource.h"
#include "services/pin_sync.h"

namespace qv::services {
namespace {

using platform::sim::OsProfile;
using platform::sim::SimPlatform;
namespace profiles = platform::sim::profiles;

constexpr const char* kProgram = "C:\\Program Files\\Viewer\\viewer.exe";
constexpr const char* kShortcut = "C:\\Programs\\Photo Viewer.lnk";

// A machine with a program and a shortcut to it.
class PinTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary root, so pinned items from one test do not show up in
  // another.
  explicit PinTest(OsProfile profile = profiles::Windows7Sp1()) : machine_(root_.Path(), profile) {
    machine_.Files().CreateFolderTree("C:\\Program Files\\Viewer");
    machine_.Files().CreateFolderTree("C:\\Programs");
    machine_.Files().WriteWholeFile(kProgram, "MZ");
    platform::ShellLink link;
    link.target = kProgram;
    machine_.ShellOps().SaveShortcut(kShortcut, link);
  }

  // alternate defaults to the program, the shortcut's target, so the fallback has something to
  // pin.
  std::string Pin(bool taskbar, bool startMenu, bool pin = true, const std::string& alternate = kProgram) {
    return PinShortcut(machine_, kShortcut, alternate, taskbar, startMenu, pin,
                       [this](const std::string& verb, size_t position, size_t count) {
                         reported_.push_back(verb + " " + std::to_string(position) + "/" + std::to_string(count));
                       });
  }
  bool Pinned(const std::string& folder, const std::string& item) { return machine_.Files().FileExists(folder + item); }
  std::string Taskbar() { return PinnedTaskbarFolder(machine_); }
  std::string StartMenu() { return PinnedStartMenuFolder(machine_); }

  platform::sim::testing::TempRoot root_;
  SimPlatform machine_;
  std::vector<std::string> reported_;
};

TEST_F(PinTest, TheShortcutsOwnVerbsPinAndUnpinIt) {
  // The folders derived from the registry must be the ones where the SimPlatform's shell puts
  // pinned items.
  EXPECT_EQ(Taskbar(), machine_.SimShellOps().PinnedTaskbarFolder());
  EXPECT_EQ(StartMenu(), machine_.SimShellOps().PinnedStartMenuFolder());

  EXPECT_EQ(Pin(true, true), "");
  EXPECT_TRUE(Pinned(Taskbar(), "Photo Viewer.lnk"));
  EXPECT_TRUE(Pinned(StartMenu(), "Photo Viewer.lnk"));
  // Three verbs are reported in menu order; the third completes both parts and ends the loop.
  EXPECT_EQ(reported_, (std::vector<std::string>{"&Open 1/3", "P&in to Start Menu 2/3", "Pin to Tas&kbar 3/3"}));

  // Only the part asked for; the verbs are looked at until every part is done.
  reported_.clear();
  EXPECT_EQ(Pin(false, true, false), "");
  EXPECT_FALSE(Pinned(StartMenu(), "Photo Viewer.lnk"));
  EXPECT_TRUE(Pinned(Taskbar(), "Photo Viewer.lnk"));
  // Unpinning only the Start menu: the taskbar part counts as done from the start, so the loop
  // stops after the second verb and the taskbar pin stays.
  EXPECT_EQ(reported_, (std::vector<std::string>{"&Open 1/3", "Unp&in from Start Menu 2/3"}));
  EXPECT_EQ(Pin(true, false, false), "");
  EXPECT_FALSE(Pinned(Taskbar(), "Photo Viewer.lnk"));
  // Two verb calls come from the pin and one from each unpin.
  EXPECT_EQ(machine_.SimShellOps().VerbCalls().size(), 4u);
}

TEST(PinSystems, EachPartCountsAsDoneWhereTheSystemHasNoSuchPin) {
  struct Case {
    OsProfile profile;
    bool taskbar, startMenu;
    bool taskbarPinned, startMenuPinned;
  } cases[] = {
      {profiles::WindowsVistaSp2(), true, false, false, false}, {profiles::WindowsVistaSp2(), true, true, false, true},
      {profiles::WindowsXpSp3(), false, true, false, true},     {profiles::Windows98(), true, true, false, false},
      {profiles::Windows7Sp1(), true, false, true, false},
  };
  // Vista lacks the taskbar pin, so asking only for it is done with no verb call. XP has the Start
  // menu pin. The Windows 98 profile has neither, and both parts count as done without pinning.
  for (const auto& c : cases) {
    platform::sim::testing::TempRoot root;
    SimPlatform machine(root.Path(), c.profile);
    machine.Files().WriteWholeFile("C:\\app.exe", "MZ");
    // The file is pinned as itself with no alternate, and its pinned item is named after it,
    // "app.lnk".
    EXPECT_EQ(PinShortcut(machine, "C:\\app.exe", "", c.taskbar, c.startMenu, true), "") << c.profile.name;
    EXPECT_EQ(machine.Files().FileExists(PinnedTaskbarFolder(machine) + "app.lnk"), c.taskbarPinned) << c.profile.name;
    EXPECT_EQ(machine.Files().FileExists(PinnedStartMenuFolder(machine) + "app.lnk"), c.startMenuPinned)
        << c.profile.name;
    if (!c.taskbarPinned && !c.startMenuPinned)
      EXPECT_TRUE(machine.SimShellOps().VerbCalls().empty()) << c.profile.name;
  }
}

TEST_F(PinTest, WithoutAPinVerbTheTargetIsPinnedUnderTheShortcutsName) {
  // RefusePinning leaves the shortcut without pin verbs, so both parts fall back to the program.
  machine_.SimShellOps().RefusePinning(kShortcut);
  EXPECT_EQ(Pin(true, true), "");
  for (const std::string& folder : {Taskbar(), StartMenu()}) {
    EXPECT_TRUE(Pinned(folder, "Photo Viewer.lnk")) << folder;
    EXPECT_FALSE(Pinned(folder, "viewer.lnk")) << folder;
  }
  auto calls = machine_.SimShellOps().VerbCalls();
  // Both verb calls go to the program, one for each part.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].path, kProgram);

  // Unpinning finds the renamed items through the target again.
  EXPECT_EQ(Pin(true, true, false), "");
  for (const std::string& folder : {Taskbar(), StartMenu()}) {
    EXPECT_FALSE(Pinned(folder, "Photo Viewer.lnk")) << folder;
    EXPECT_FALSE(Pinned(folder, "viewer.lnk")) << folder;
  }
}

TEST_F(PinTest, TheFallbackTakesOnlyThePartsStillOpen) {
  // The user pinned the program to the Start menu by hand; the setup pins its shortcut
  // to the taskbar only, through the program.
  machine_.Files().CreateFolderTree(StartMenu());
  // An item with the program's base name already sits in the Start menu folder.
  machine_.Files().WriteWholeFile(StartMenu() + "viewer.lnk", "the user's own pin");
  machine_.SimShellOps().RefusePinning(kShortcut);
  // Only the taskbar is asked for, so only the taskbar folder takes part in the renames.
  EXPECT_EQ(Pin(true, false), "");
  EXPECT_TRUE(Pinned(Taskbar(), "Photo Viewer.lnk"));
  // The user's item keeps its name.
  EXPECT_TRUE(Pinned(StartMenu(), "viewer.lnk"));
  EXPECT_FALSE(Pinned(StartMenu(), "Photo Viewer.lnk"));
}

TEST_F(PinTest, TheStatusTellsWhatCouldNotBeDone) {
  // Neither file exists, so the status is kNoFile, with or without an alternate.
  EXPECT_EQ(PinShortcut(machine_, "C:\\Programs\\Missing.lnk", "C:\\missing.exe", true, true, true), "FILE");
  EXPECT_EQ(PinShortcut(machine_, "C:\\Programs\\Missing.lnk", "", true, true, true), "FILE");

  // A shortcut that is gone: its target is pinned under its name.
  EXPECT_EQ(PinShortcut(machine_, "C:\\Programs\\Gone.lnk", kProgram, true, false, true), "");
  EXPECT_TRUE(Pinned(Taskbar(), "Gone.lnk"));

  // Neither the shortcut nor its target offers a pin verb.
  machine_.SimShellOps().RefusePinning(kShortcut);
  machine_.SimShellOps().RefusePinning(kProgram);
  // The program's inner run has no alternate, so the open Start menu part ends as kFailed.
  EXPECT_EQ(Pin(false, true), "FAIL");
  // With no alternate at all, the shortcut's own run fails without a fallback.
  EXPECT_EQ(Pin(false, true, true, ""), "FAIL");
  EXPECT_FALSE(Pinned(StartMenu(), "Photo Viewer.lnk"));
  EXPECT_FALSE(Pinned(StartMenu(), "viewer.lnk"));

  auto throwing = [](const std::string&, size_t, size_t) { throw std::runtime_error("trace failed"); };
  // The trace callback throws on the first verb; PinShortcut catches it and answers with
  // kException's text.
  EXPECT_EQ(PinShortcut(machine_, kShortcut, kProgram, true, true, true, throwing), "EXCEPT");
}

// German Windows with the English language pack: both languages' texts are candidates,
// and the menu puts the accelerator elsewhere than the resource does.
class GermanPinTest : public PinTest {
 protected:
  GermanPinTest() {
    // The module goes into a language folder of the system folder, where ReadPinVerbTexts looks
    // for one per language.
    const std::string folder = machine_.Os().SystemFolder() + "\\de-DE";
    machine_.Files().CreateFolderTree(folder);
    machine_.Files().WriteWholeFile(folder + "\\shell32.dll.mui",
                                    platform::sim::ImageWithStringTable({{5386, u"An Tas&kleiste anheften"},
                                                                         {5387, u"Von Tas&kleiste lösen"},
                                                                         {5381, u"An Startmen&ü anheften"},
                                                                         {5382, u"Vom Startmen&ü lösen"}},
                                                                        0x0407));
    // In the machine's code page, 1252.
    machine_.SimShellOps().SetPinVerbTexts({"An &Taskleiste anheften", "Von &Taskleiste l\xF6sen",
                                            "An Startmen\xFC an&heften", "Vom &Startmen\xFC l\xF6sen"});
  }
};

TEST_F(GermanPinTest, TheGermanVerbsAreMatchedWhereverTheirAcceleratorIs) {
  PinVerbTexts texts = ReadPinVerbTexts(machine_);
  // Each list holds both languages' texts, sorted by byte value.
  EXPECT_EQ(texts.pinToTaskbar, (std::vector<std::string>{"An Tas&kleiste anheften", "Pin to Tas&kbar"}));
  EXPECT_EQ(texts.unpinFromStartMenu,
            (std::vector<std::string>{"Unp&in from Start Menu", "Vom Startmen&\xFC l\xF6sen"}));

  EXPECT_EQ(Pin(true, true), "");
  EXPECT_TRUE(Pinned(Taskbar(), "Photo Viewer.lnk"));
  EXPECT_TRUE(Pinned(StartMenu(), "Photo Viewer.lnk"));
  // The taskbar pin went through the German menu text, which matches only once its ampersands are
  // dropped.
  EXPECT_EQ(machine_.SimShellOps().VerbCalls()[1].verb, "An &Taskleiste anheften");
  // Unpinning matches the German unpin texts the same way.
  EXPECT_EQ(Pin(true, true, false), "");
  EXPECT_FALSE(Pinned(Taskbar(), "Photo Viewer.lnk"));
  EXPECT_FALSE(Pinned(StartMenu(), "Photo Viewer.lnk"));
}

TEST(PinVerbs, AVerbMatchesWithoutRegardToCaseAndThenWithoutItsAmpersands) {
  const std::vector<std::string> candidates = {"An Tas&kleiste anheften", "Pin to Tas&kbar"};
  struct Case {
    const char* verb;
    bool matches;
  } cases[] = {
      {"Pin to Tas&kbar", true},         {"PIN TO TAS&KBAR", true},
      {"Pin to &Taskbar", true},         {"Pin to Taskbar", true},
      {"An &Taskleiste anheften", true}, {"Pin to Tas&kbar ", false},
      {"Pin to Start Menu", false},      {"&", false},
  };
  // A trailing space defeats both comparisons. A moved or missing ampersand matches once both
  // sides are stripped. "&" strips to an empty text that no candidate equals.
  for (const auto& c : cases) EXPECT_EQ(VerbMatches(c.verb, candidates), c.matches) << c.verb;
  // With no candidates nothing matches, not even an empty verb.
  EXPECT_FALSE(VerbMatches("", {}));
}

TEST(PinVerbs, BeforeVistaTheTextsComeFromShell32Itself) {
  platform::sim::testing::TempRoot root;
  SimPlatform xp(root.Path(), profiles::WindowsXpSp3());
  PinVerbTexts texts = ReadPinVerbTexts(xp);
  // Before Vista the texts come from shell32.dll in the system folder, and this profile's module
  // has no taskbar texts.
  EXPECT_EQ(texts.pinToStartMenu, std::vector<std::string>{"P&in to Start Menu"});
  EXPECT_EQ(texts.unpinFromStartMenu, std::vector<std::string>{"Unp&in from Start Menu"});
  EXPECT_TRUE(texts.pinToTaskbar.empty());
}

TEST_F(PinTest, APassGivesTheShortcutsTheirIdsAndPinsTheRecordsWithFlags) {
  const std::string notes = "C:\\Programs\\Notes.lnk";
  platform::ShellLink link;
  link.target = kProgram;
  machine_.ShellOps().SaveShortcut(notes, link);
  // Both shortcuts get an app id before any record is pinned.
  const std::vector<ShortcutAppId> ids = {{kShortcut, "Brelmont.Viewer"}, {notes, "Brelmont.Notes"}};
  const std::vector<PinRecord> records = {
      {kShortcut, "7", kProgram},
      {notes, "X", kProgram},
      {"C:\\Programs\\Other.lnk", "", kProgram},  // no flags: left alone
  };
  // Three records go in and two results come out: the record with empty flags is skipped and not
  // reported.
  auto results = RunPinPass(machine_, ids, records, PinPass::kPin, {});
  ASSERT_EQ(results.size(), 2u);
  // The result names the record by its line, shortcut|flags|target.
  EXPECT_EQ(results[0].record, std::string(kShortcut) + "|7|" + kProgram);
  EXPECT_EQ(results[0].status, "");
  EXPECT_EQ(results[1].status, "");
  EXPECT_TRUE(Pinned(Taskbar(), "Photo Viewer.lnk"));
  // "7" pins only to the taskbar and "X" only to the Start menu.
  EXPECT_FALSE(Pinned(StartMenu(), "Photo Viewer.lnk"));
  EXPECT_TRUE(Pinned(StartMenu(), "Notes.lnk"));
  EXPECT_FALSE(Pinned(Taskbar(), "Notes.lnk"));
  EXPECT_FALSE(Pinned(Taskbar(), "Other.lnk"));
  // The ids come first: the pinned item is the shortcut as it was pinned.
  platform::ShellLink pinned;
  ASSERT_EQ(machine_.ShellOps().LoadShortcut(Taskbar() + "Photo Viewer.lnk", pinned), platform::kSuccess);
  // The taskbar item holds the id that ApplyShortcutAppIds wrote to the shortcut.
  EXPECT_EQ(pinned.appUserModelId, "Brelmont.Viewer");

  // The unpin pass removes both pins, using the same ids and the two flagged records.
  results = RunPinPass(machine_, ids, {records[0], records[1]}, PinPass::kUnpin, {});
  ASSERT_EQ(results.size(), 2u);
  EXPECT_FALSE(Pinned(Taskbar(), "Photo Viewer.lnk"));
  EXPECT_FALSE(Pinned(StartMenu(), "Notes.lnk"));
}

TEST(PinRecords, AreSplitAtTheirFirstTwoBars) {
  struct Case {
    const char* line;
    bool valid;
    const char* shortcut;
    const char* flags;
    const char* target;
    bool taskbar, startMenu;
  } cases[] = {
      {"C:\\a.lnk|7X|C:\\a.exe", true, "C:\\a.lnk", "7X", "C:\\a.exe", true, true},
      {"C:\\a.lnk|X|", true, "C:\\a.lnk", "X", "", false, true},
      {"C:\\a.lnk|7", true, "C:\\a.lnk", "7", "", true, false},
      {"C:\\a.lnk||C:\\a.exe", true, "C:\\a.lnk", "", "C:\\a.exe", false, false},
      {"C:\\a.lnk", false, "", "", "", false, false},
  };
  // A line without a bar is rejected, and a line without a second bar has an empty target. An
  // empty flags field asks for neither pin.
  for (const auto& c : cases) {
    auto r = ParsePinRecord(c.line);
    ASSERT_EQ(r.has_value(), c.valid) << c.line;
    if (!r) continue;
    EXPECT_EQ(r->shortcut, c.shortcut) << c.line;
    EXPECT_EQ(r->flags, c.flags) << c.line;
    EXPECT_EQ(r->target, c.target) << c.line;
    EXPECT_EQ(r->Taskbar(), c.taskbar) << c.line;
    EXPECT_EQ(r->StartMenu(), c.startMenu) << c.line;
  }
}

}  // namespace
}  // namespace qv::services
