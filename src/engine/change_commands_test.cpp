/*
 * Tests for the system-changing command handlers and the commands around them, each run through a
 * CommandFixture. A FakeRunner stands in for the native engine, and an InstallEngine is placed in
 * the fixture's changes slot. A test sets store variables such as NATIVE_ENGINE and
 * DELAYUNTIL_APPLYCHANGES, builds a script whose lines carry command headers, and runs one line or
 * the whole interpreter. It then checks what the handlers left behind: the change spool and its
 * weight, the saved and run Installer property lists, the runner's calls, and the simulated
 * message boxes, processes, files and Installer database.
 */
#include <gtest/gtest.h>

#include <functional>

#include "common/comma_text.h"
#include "engine/engine_commands.h"
#include "engine/file_enumeration.h"
#include "engine/install_engine.h"
#include "engine/source_acquisition.h"
#include "script/interpreter.h"
#include "services/engine_messages.h"
#include "support/command_fixture.h"
#include "support/engine_table.h"

namespace qv::engine {
namespace {

using Fields = std::vector<std::string>;
using Vars = std::vector<std::pair<std::string, std::string>>;

// The native engine as the handlers see it: records what it was asked and answers as
// the test says.
class FakeRunner final : public NativeRunner {
 public:
  // One entry per RunOnWorker call: `kind` is the change row's name for a change request,
  // otherwise the request kind's name such as ROLLBACK, UNINSTALL or DELAYEDINSTALL, and `record`
  // is the comma text handed to the worker.
  struct Call {
    std::string kind;
    size_t line;
    std::string record;
    std::string cancelledWhileRunning;  // KORV_IsCancelled during the request
  };
  // Holds a reference to the fixture's store, so the store must outlive the runner; ChangeFixture
  // declares `f` before `runner` for this reason.
  explicit FakeRunner(script::VariableStore& store) : store_(store) {}
  // Records the call first and then answers, so a call that the answer reports as cancelled or
  // failed is still counted in `calls`.
  NativeRunResult RunOnWorker(const script::RunState&, const NativeRequest& request, size_t line) override {
    const std::string kind = request.change ? std::string(request.change->name) : RequestName(request.kind);
    // Reads KORV_IsCancelled at the moment of the call, which lets a test see the value the
    // handlers set for that one request.
    calls.push_back({kind, line, request.record, store_.Get("KORV_IsCancelled")});
    // With no `answer` set, a default NativeRunResult is returned, which every test here treats as
    // a successful change.
    return answer ? answer(kind) : NativeRunResult{};
  }
  // Apply Changes reads this to choose REBOOT over COMPLETE and to set REBOOTCOMPUTER.
  bool RebootNeeded() const override { return rebootNeeded; }
  // Counts uninstall-log flushes; in the Apply Changes cases a successful install flushes once,
  // and an uninstall, cancel or breakdown does not.
  void FlushUninstallLog(const std::string&) override { ++flushes; }
  // Lets Is MSI Setup Installed answer TRUE even when the simulated Installer does not know the
  // product.
  bool InstalledNatively() override { return installedNatively; }
  bool LogsExist(const std::string&) override { return false; }
  std::vector<Call> calls;
  std::function<NativeRunResult(const std::string& kind)> answer;
  bool rebootNeeded = false;
  bool installedNatively = false;
  int flushes = 0;

 private:
  script::VariableStore& store_;
};

constexpr const char* kHeader = "3D6A0028";

// The member order matters: `f` is built first, `runner` binds to `f.store`, and `install` binds
// to `f.engine` and `runner`. The constructor then points the engine's changes slot at `install`,
// so the handlers' spool and property lists end up there.
struct ChangeFixture {
  explicit ChangeFixture(platform::sim::OsProfile profile = platform::sim::profiles::Default()) : f(profile) {
    RegisterEngineCommands(f.table);
    f.engine.slots.changes = &install;
  }
  // Every value is set with the source "Test"; later pairs overwrite earlier ones, which lets a
  // case's own vars override the defaults.
  void Set(const Vars& vars) {
    for (const auto& [name, value] : vars) f.store.SetVariable(name, value, "Test");
  }
  // The script of these lines; line i has the header of `headers[i]` (empty: none).
  void SetLines(const std::vector<testing::ScriptLine>& lines, const std::vector<std::string>& headers) {
    // The header map is a flat list of header and line-index pairs, as in the whole-run test; a
    // line whose header is empty gets no entry and so has no header.
    script::ScriptSections s = testing::BuildScript(lines);
    for (size_t i = 0; i < headers.size(); ++i)
      if (!headers[i].empty()) s.commandHeaderMap.insert(s.commandHeaderMap.end(), {headers[i], std::to_string(i)});
    f.script = script::Script(std::move(s));
    // One "FALSE" flag per line; SwitchComponentOn only sets a flag whose index lies inside this
    // vector, so without it the Installer-mode flag checks would fail.
    f.run.executedLineFlags.assign(lines.size(), "FALSE");
  }
  // Replaces the whole script with a single line under kHeader and runs it. The spool, text lists
  // and runner calls persist across calls, so a second Run adds to them while the line index stays
  // 0.
  void Run(const std::string& name, const std::vector<std::string>& params) {
    SetLines({{name, params}}, {kHeader});
    f.RunLine(0);
  }
  // The log of message boxes shown on the simulated UI; each record carries the box's text and
  // caption.
  std::vector<platform::sim::UiRecord> Boxes() { return f.Machine().SimUi().Log(); }

  testing::CommandFixture f;
  FakeRunner runner{f.store};
  InstallEngine install{f.engine, runner};
};

// Native mode with changes held until Apply Changes: each line's record goes to the spool with its
// weight, and the runner is not called.
const Vars kDelayedNative = {{"NATIVE_ENGINE", "TRUE"}, {"DELAYUNTIL_APPLYCHANGES", "TRUE"}};

// ---- change records ------------------------------------------------------------------

struct RecordCase {
  const char* what;
  std::string command;
  std::vector<std::string> params;
  Vars vars;
  // The expected record fields, after splitting the spooled comma text.
  Fields record;
  // The spool's total weight after this single line.
  uint64_t weight;
};

class ChangeRecords : public ::testing::TestWithParam<RecordCase> {};

// DIR and V are set before the case's own vars so that $DIR$ and $V$ expansions are visible in the
// record. The checks for no runner calls and no run properties prove that the line was queued
// rather than carried out or passed to the Installer.
TEST_P(ChangeRecords, QueuedWithItsLayoutAndWeight) {
  const RecordCase& c = GetParam();
  ChangeFixture x;
  x.Set(kDelayedNative);
  x.Set({{"DIR", "C:\\Data"}, {"V", "value"}});
  x.Set(c.vars);
  x.Run(c.command, c.params);
  ASSERT_EQ(x.install.Spool().entries.size(), 1u);
  const SpoolEntry& entry = x.install.Spool().entries[0];
  EXPECT_EQ(entry.change->name, c.command);
  EXPECT_EQ(text::FromCommaText(entry.record), c.record);
  EXPECT_EQ(x.install.Spool().weight, c.weight);
  EXPECT_TRUE(x.runner.calls.empty());
  EXPECT_TRUE(x.install.RunProperties().names.empty());
}

// Per-user-or-machine root 4 becomes 2 when ALLUSERS is TRUE or -1, and 1 otherwise. A doubled
// backslash inside a path collapses, while a leading pair is kept. Copy moves its new name to the
// end and takes recurse from after the bar (FALSE with no bar). Install Files drops parameter 8
// and leads with the header. Service dependencies turn ~ into $NULL$, and ODBC [DIR] references
// expand. The environment's last field stays unexpanded. Copy and the install commands weigh 0
// here, since no matching files exist.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ChangeRecords,
    ::testing::Values(
        RecordCase{"registry, no-log option, root as written",
                   "Write Registry",
                   {"10", "2", "Software\\$V$", "Name $V$", "$V$", "TRUE", "FALSE"},
                   {},
                   {"TRUE", "2", "Software\\value", "Name value", "value", "STRING"},
                   512},
        RecordCase{"per-user-or-machine root with ALLUSERS true",
                   "Write Registry",
                   {"0", "4", "K", "N", "D", "FALSE", "TRUE"},
                   {{"ALLUSERS", "TRUE"}},
                   {"FALSE", "2", "K", "N", "D", "INTEGER"},
                   512},
        RecordCase{"per-user-or-machine root with ALLUSERS -1",
                   "Write Registry",
                   {"0", "4", "K", "N", "D", "FALSE", "BINARY"},
                   {{"ALLUSERS", "-1"}},
                   {"FALSE", "2", "K", "N", "D", "BINARY"},
                   512},
        RecordCase{"per-user-or-machine root without ALLUSERS",
                   "Write Registry",
                   {"0", "4", "K", "N", "D", "FALSE", "FALSE"},
                   {{"ALLUSERS", "FALSE"}},
                   {"FALSE", "1", "K", "N", "D", "FALSE"},
                   512},
        RecordCase{"file type",
                   "Create File Type",
                   {"Doc.$V$", "$DIR$\\\\app.exe", "Desc", "$DIR$\\app.ico", "1", ".doc,.txt", "open"},
                   {},
                   {"Doc.value", "C:\\Data\\app.exe", "Desc", "C:\\Data\\app.ico", "1", ".doc,.txt", "open"},
                   5120},
        RecordCase{"folder as a path, a leading pair kept",
                   "Create Folder",
                   {"\\\\server\\\\$V$"},
                   {},
                   {"\\\\server\\value"},
                   1024},
        RecordCase{"shortcut: icon index and show up to their bar",
                   "Create Shortcut",
                   {"$DIR$\\app.exe", "App $V$", "$DIR$\\Menu", "Runs it", "-x", "$DIR$", "$DIR$\\app.ico",
                    "0|Brelmont.App", "1|X7"},
                   {},
                   {"App value", "Runs it", "C:\\Data\\Menu", "C:\\Data\\app.exe", "-x", "C:\\Data",
                    "C:\\Data\\app.ico", "0", "1"},
                   10240},
        RecordCase{"copy with recurse flag after the bar",
                   "Copy/Move Local Files",
                   {"$DIR$\\src", "*.$V$", "$DIR$\\dst", "new.txt", "TRUE", "x|TRUE"},
                   {},
                   {"C:\\Data\\src", "*.value", "C:\\Data\\dst", "TRUE", "TRUE", "new.txt"},
                   0},
        RecordCase{"copy without a bar does not recurse",
                   "Copy/Move Local Files",
                   {"C:\\src", "*.*", "C:\\dst", "", "FALSE", "TRUE"},
                   {},
                   {"C:\\src", "*.*", "C:\\dst", "FALSE", "FALSE", ""},
                   0},
        RecordCase{
            "delete files", "Delete Files", {"$DIR$", "*.$V$", "TRUE", "FALSE"}, {}, {"C:\\Data", "*.value"}, 102400},
        RecordCase{"INI file: folder and name joined, operation last",
                   "Edit INI File",
                   {"$DIR$", "app.ini", "2", "Sec", "Key", "$V$"},
                   {},
                   {"C:\\Data\\app.ini", "Sec", "Key", "value", "2"},
                   10240},
        RecordCase{"environment",
                   "Set Environment",
                   {"PATH", "$DIR$", "1", "0", "TRUE", "$V$"},
                   {},
                   {"PATH", "C:\\Data", "1", "0", "TRUE", "$V$"},
                   1024},
        RecordCase{"install files: header, folder, flags without p8",
                   "Install Files",
                   {"u1", "u2", "$DIR$", "a", "b", "c", "d", "SKIPPED", "e", "f", "g", "h"},
                   {},
                   {kHeader, "C:\\Data", "a", "b", "c", "d", "e", "f", "g", "h"},
                   0},
        RecordCase{
            "install assembly", "Install Assembly", {"u", "TRUE", "$DIR$"}, {}, {kHeader, "C:\\Data", "TRUE"}, 0},
        RecordCase{"install service: dependencies keep their separators as $NULL$",
                   "Install Service",
                   {"u", "$DIR$", "u", "Svc", "My $V$", "Desc", "0", "TRUE", "p9", "Dep1[~]+Grp", "2", "1", "$V$", "pw",
                    "-run"},
                   {},
                   {kHeader, "Svc", "My value", "Desc", "p9", "Dep1[$NULL$]+Grp", "C:\\Data", "0", "TRUE", "2", "1",
                    "value", "pw", "-run"},
                   0},
        RecordCase{"control service",
                   "Control Service",
                   {"Svc$V$", "$DIR$", "1", "TRUE"},
                   {},
                   {"Svcvalue", "C:\\Data", "1", "TRUE"},
                   2097152},
        RecordCase{"ODBC data source: bracketed references expanded",
                   "Create ODBC DSN",
                   {"Dsn", "Driver", "TRUE", "DBQ=[DIR]\\db.mdb"},
                   {},
                   {"Dsn", "Driver", "TRUE", "DBQ=C:\\Data\\db.mdb"},
                   5120},
        RecordCase{"ODBC driver",
                   "Install ODBC Driver",
                   {"Drv $V$", "u", "u", "$DIR$", "u", "Setup=[DIR]"},
                   {},
                   {kHeader, "Drv value", "C:\\Data", "Setup=C:\\Data"},
                   0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// ---- Windows Installer mode ----------------------------------------------------------

struct PropertyCase {
  // A name for the case.
  const char* what;
  std::string command;
  std::vector<std::string> params;
  // An empty list means only the component switch is passed.
  Fields properties;  // name, value, ... after "A" + header
};

class InstallerProperties : public ::testing::TestWithParam<PropertyCase> {};

// In Installer mode the saved list gets "A" + header = TRUE, followed by the row's property pairs
// in order. The run list gets the same names and values split apart, the line's executed flag
// becomes TRUE, and nothing is spooled.
TEST_P(InstallerProperties, SwitchTheComponentOnAndPassTheValues) {
  const PropertyCase& c = GetParam();
  ChangeFixture x;
  x.Set({{"DIR", "C:\\Data"}, {"V", "value"}, {"NATIVE_ENGINE", "FALSE"}});
  x.Run(c.command, c.params);
  Fields expected = {std::string("A") + kHeader, "TRUE"};
  expected.insert(expected.end(), c.properties.begin(), c.properties.end());
  EXPECT_EQ(x.install.SavedProperties(), expected);
  Fields names, values;
  // Walks the flat name, value list two entries at a time; the list always has an even length
  // because it is built from pairs.
  for (size_t i = 0; i < expected.size(); i += 2) {
    names.push_back(expected[i]);
    values.push_back(expected[i + 1]);
  }
  EXPECT_EQ(x.install.RunProperties().names, names);
  EXPECT_EQ(x.install.RunProperties().values, values);
  EXPECT_EQ(x.f.run.executedLineFlags[0], "TRUE");
  EXPECT_TRUE(x.install.Spool().entries.empty());
}

// Property k is numbered from 1 by its place in the row, counted even when a property is skipped.
// For example, the registry case passes only its $V$ parameter, and that one is named "_2".
const std::string P = std::string("P") + kHeader + "_";

// Write Registry passes only values that contain a '$' reference, so the case free of references
// passes nothing. The service case turns "A[~]B" into "A[$NULL$]B" and passes the description
// ninth. Create ODBC DSN passes no values at all.
INSTANTIATE_TEST_SUITE_P(
    Properties, InstallerProperties,
    ::testing::Values(
        PropertyCase{"registry values free of references pass nothing",
                     "Write Registry",
                     {"0", "2", "Software\\Brelmont", "Name", "Data", "TRUE", "FALSE"},
                     {}},
        PropertyCase{"registry values with a reference pass that one",
                     "Write Registry",
                     {"0", "2", "Software\\Brelmont", "$V$", "Data", "TRUE", "FALSE"},
                     {P + "2", "value"}},
        PropertyCase{"folder as a path", "Create Folder", {"$DIR$\\\\Sub"}, {P + "1", "C:\\Data\\Sub"}},
        PropertyCase{"copy: source and target",
                     "Copy/Move Local Files",
                     {"$DIR$", "*.*", "C:\\T", "", "TRUE", ""},
                     {P + "1", "C:\\Data", P + "2", "C:\\T"}},
        PropertyCase{"INI file",
                     "Edit INI File",
                     {"$DIR$", "a.ini", "1", "S", "K", "$V$"},
                     {P + "1", "C:\\Data", P + "2", "S", P + "3", "K", P + "4", "value"}},
        PropertyCase{
            "service: dependencies with $NULL$, description last",
            "Install Service",
            {"u", "$DIR$", "u", "Svc", "Disp", "Desc", "0", "TRUE", "p9", "A[~]B", "2", "1", "acc", "pw", "args"},
            {P + "1", "C:\\Data", P + "2", "Svc", P + "3", "Disp", P + "4", "p9", P + "5", "A[$NULL$]B", P + "6", "acc",
             P + "7", "pw", P + "8", "args", P + "9", "Desc"}},
        PropertyCase{"ODBC data source passes only its switch", "Create ODBC DSN", {"D", "Drv", "TRUE", "X"}, {}},
        PropertyCase{"shortcut",
                     "Create Shortcut",
                     {"$DIR$\\app.exe", "Readme File", "$DIR$\\Menu", "Read me", "-a", "$DIR$", "", "0|Id", "0|X"},
                     {P + "1", "C:\\Data\\Menu", P + "2", "C:\\Data\\app.exe", P + "3", "-a", P + "4", "C:\\Data"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// NATIVE_ENGINE is unset, so this runs in Installer mode. The short name is the first 6 characters
// of the expanded long name, trimmed: "Readme File" gives "Readme", then "Readme~1|Readme File".
// "App" has fewer than 6 characters, giving "App~1|App". Advertised Shortcut goes through the same
// handler.
TEST(InstallerModeTest, ShortcutKeepsTheShortAndLongNameText) {
  ChangeFixture x;
  x.Run("Advertised Shortcut", {"C:\\app.exe", "Readme File", "C:\\Menu", "Read me", "", "", "", "", ""});
  EXPECT_EQ(x.install.ShortcutTexts(), (std::vector<ShortcutText>{{P + "1", "Readme~1|Readme File", "Read me"}}));
  x.Run("Create Shortcut", {"C:\\app.exe", "App", "C:\\Menu", "", "", "", "", "", ""});
  EXPECT_EQ(x.install.ShortcutTexts()[1].fileName, "App~1|App");
}

// The file type keeps its raw first parameter along with the expanded first and third in both
// modes. It switches its component only in Installer mode. In native mode it spools nothing and
// adds no property, so the saved list keeps its 2 entries.
TEST(InstallerModeTest, AdvertisedFileTypeOnlySwitchesItsComponentAndKeepsItsTexts) {
  ChangeFixture x;
  x.Set({{"V", "value"}});
  x.Run("Advertised File Type", {"Doc.$V$", "app.exe", "Desc $V$", "", "", ".doc", ""});
  EXPECT_EQ(x.install.SavedProperties(), (Fields{std::string("A") + kHeader, "TRUE"}));
  EXPECT_EQ(x.install.FileTypeTexts(), (std::vector<FileTypeText>{{"Doc.$V$", "Doc.value", "Desc value"}}));
  x.Set(kDelayedNative);
  x.Run("Advertised File Type", {"T", "app.exe", "D", "", "", ".doc", ""});
  EXPECT_EQ(x.install.FileTypeTexts().size(), 2u);
  EXPECT_TRUE(x.install.Spool().entries.empty());
  EXPECT_EQ(x.install.SavedProperties().size(), 2u);
}

// A CR LF pair in an expanded value reaches the run property as the token $NEWLINE$.
TEST(InstallerModeTest, PropertiesKeepLineBreaksAsTokens) {
  ChangeFixture x;
  x.Set({{"V", "one\r\ntwo"}});
  x.Run("Set Environment", {"N", "$V$", "0", "0", "FALSE", "FALSE"});
  EXPECT_EQ(x.install.RunProperties().values.back(), "one$NEWLINE$two");
}

// With an empty header, SetLines adds no map entry, and the Installer-mode handler throws an
// EngineError rather than naming a property after an empty header.
TEST(InstallerModeTest, LineWithoutHeaderIsARuntimeError) {
  ChangeFixture x;
  x.SetLines({{"Create Folder", {"C:\\A"}}}, {""});
  try {
    x.f.RunLine(0);
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_STREQ(e.what(), "Unable to obtain command headers. Please rebuild your project.");
  }
}

// PrepareRun writes "A" + header = FALSE for each line that has a header, in line order; the Set
// Variable line has none and is skipped. "A" + "AAAA0001" reads "AAAAA0001".
TEST(InstallerModeTest, StartOfRunSwitchesEveryComponentOffInLineOrder) {
  ChangeFixture x;
  x.SetLines({{"Create Folder", {"C:\\A"}}, {"Set Variable", {"X", "1"}}, {"Install Files", {"u"}}},
             {"AAAA0001", "", "BBBB0002"});
  x.f.store.SetVariable("MAINTENANCE", "FALSE", "Test");
  x.install.PrepareRun(x.f.run);
  EXPECT_EQ(x.install.SavedProperties(), (Fields{"AAAAA0001", "FALSE", "ABBBB0002", "FALSE"}));
}

// The .par file holds alternating name and value lines. The loaded pairs stay at the front of the
// saved list, and PrepareRun appends its FALSE switch after them. The run list holds only what
// PrepareRun added.
TEST(InstallerModeTest, AnInstalledProductStartsFromItsSavedProperties) {
  ChangeFixture x;
  x.SetLines({{"Create Folder", {"C:\\A"}}}, {"AAAA0001"});
  x.f.Machine().Files().CreateFolder("C:\\Cache");
  x.f.Machine().Files().WriteWholeFile("C:\\Cache\\demo.par", "AAAAA0001\r\nTRUE\r\nPAAAA0001_1\r\nC:\\A\r\n");
  x.Set({{"MAINTENANCE", "TRUE"}, {"ENGINECACHE", "C:\\Cache\\"}});
  // The bootstrap loads the installation's list; the start of the run adds to it.
  ASSERT_TRUE(x.install.LoadSavedProperties("C:\\Cache\\demo.par"));
  x.install.PrepareRun(x.f.run);
  EXPECT_EQ(x.install.SavedProperties(), (Fields{"AAAAA0001", "TRUE", "PAAAA0001_1", "C:\\A", "AAAAA0001", "FALSE"}));
  EXPECT_EQ(x.install.RunProperties().names, (Fields{"AAAAA0001"}));
}

// ---- native mode: shortcuts ----------------------------------------------------------

TEST(NativeShortcutTest, ApplicationIdOnWindows7AndPinRecord) {
  // The path is built from parameter 3 + "\" + name + ".lnk" and then normalized. "C:\Data\Menu\"
  // therefore gives "C:\Data\Menu\App.lnk" with its doubled backslash collapsed. The application
  // id is kept only on 6.1 or later, so Vista gets none. The pin record, ending in the normalized
  // target, is kept on both systems.
  for (bool seven : {true, false}) {
    ChangeFixture x(seven ? platform::sim::profiles::Windows7Sp1() : platform::sim::profiles::WindowsVistaSp2());
    x.Set(kDelayedNative);
    x.Set({{"DIR", "C:\\Data"}});
    x.Run("Create Shortcut", {"$DIR$\\app.exe", "App", "$DIR$\\Menu\\", "", "", "", "", "0|Brelmont.App", "0|X7"});
    const std::vector<services::ShortcutAppId> appIds =
        seven ? std::vector<services::ShortcutAppId>{{"C:\\Data\\Menu\\App.lnk", "Brelmont.App"}}
              : std::vector<services::ShortcutAppId>{};
    EXPECT_EQ(x.install.ShortcutAppIds(), appIds);
    EXPECT_EQ(x.install.PinRecords(),
              (std::vector<services::PinRecord>{{"C:\\Data\\Menu\\App.lnk", "X7", "C:\\Data\\app.exe"}}));
  }
}

// "0|" has nothing after its bar and "1" has no bar, so both give an empty part and neither list
// gets an entry.
TEST(NativeShortcutTest, NoListEntriesWithoutTheirPartAfterTheBar) {
  ChangeFixture x(platform::sim::profiles::Windows7Sp1());
  x.Set(kDelayedNative);
  x.Run("Create Shortcut", {"C:\\app.exe", "App", "C:\\Menu", "", "", "", "", "0|", "1"});
  EXPECT_TRUE(x.install.ShortcutAppIds().empty());
  EXPECT_TRUE(x.install.PinRecords().empty());
}

// ---- native mode: changes carried out at once ----------------------------------------

const Vars kImmediateNative = {{"NATIVE_ENGINE", "TRUE"}, {"DELAYUNTIL_APPLYCHANGES", "FALSE"}};

// Cancels every request except ROLLBACK, so a rollback that follows a cancel succeeds.
NativeRunResult Cancelled(const std::string& kind) {
  NativeRunResult r;
  r.cancelled = kind != std::string("ROLLBACK");
  return r;
}

// With the delay off, the record goes straight to the worker, tagged with the line index 0;
// nothing is spooled and the run goes on.
TEST(ImmediateChangeTest, RunsTheRecordOnTheWorker) {
  ChangeFixture x;
  x.Set(kImmediateNative);
  x.Run("Create Folder", {"C:\\A"});
  ASSERT_EQ(x.runner.calls.size(), 1u);
  EXPECT_EQ(x.runner.calls[0].kind, "Create Folder");
  EXPECT_EQ(x.runner.calls[0].line, 0u);
  EXPECT_EQ(x.runner.calls[0].record, "C:\\A");
  EXPECT_TRUE(x.install.Spool().entries.empty());
  EXPECT_FALSE(x.f.run.leaveLoop);
}

// Without ABORTONERROR, a cancel shows one "Setup cancelled" box captioned with the run's title
// and sets ABORTEDONERROR. The loop is not left and no rollback is requested.
TEST(ImmediateChangeTest, CancelShowsTheMessageAndMarksTheRunAborted) {
  ChangeFixture x;
  x.Set(kImmediateNative);
  x.f.run.title = "Demo Setup";
  x.runner.answer = Cancelled;
  x.Run("Create Folder", {"C:\\A"});
  const auto boxes = x.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Setup cancelled");
  EXPECT_EQ(boxes[0].caption, services::WindowCaption("Demo Setup", false));
  EXPECT_EQ(x.f.store.Get("ABORTEDONERROR"), "TRUE");
  EXPECT_FALSE(x.f.run.leaveLoop);
  EXPECT_EQ(x.runner.calls.size(), 1u);  // no rollback: the change did not fail

  // Already aborted: no second message.
  x.Run("Create Folder", {"C:\\B"});
  EXPECT_EQ(x.Boxes().size(), 1u);
}

// With ABORTONERROR the run ends. NATIVE_ROLLBACK "FALSE" suppresses the rollback, while an empty
// value still allows it. The rollback request carries an empty record.
TEST(ImmediateChangeTest, CancelWithAbortOnErrorRollsBackAndEndsTheRun) {
  for (const char* rollback : {"", "FALSE"}) {
    ChangeFixture x;
    x.Set(kImmediateNative);
    x.Set({{"ABORTONERROR", "TRUE"}, {"NATIVE_ROLLBACK", rollback}});
    x.runner.answer = Cancelled;
    x.Run("Create Folder", {"C:\\A"});
    EXPECT_TRUE(x.f.run.leaveLoop);
    if (std::string(rollback) == "FALSE") {
      EXPECT_EQ(x.runner.calls.size(), 1u);
    } else {
      ASSERT_EQ(x.runner.calls.size(), 2u);
      EXPECT_EQ(x.runner.calls[1].kind, "ROLLBACK");
      EXPECT_EQ(x.runner.calls[1].record, "");
    }
  }
}

// The change sets KORV_IsCancelled to TRUE, yet the rollback runs while it reads "FALSE", and
// afterwards the store holds TRUE again. The value is therefore cleared only for the rollback
// request.
TEST(ImmediateChangeTest, RollbackAfterACancelIsNotCancelledItself) {
  ChangeFixture x;
  x.Set(kImmediateNative);
  x.Set({{"ABORTONERROR", "TRUE"}});
  x.runner.answer = [&](const std::string& kind) {
    if (kind != std::string("ROLLBACK")) x.f.store.SetVariable("KORV_IsCancelled", "TRUE", "Test");
    return Cancelled(kind);
  };
  x.Run("Create Folder", {"C:\\A"});
  ASSERT_EQ(x.runner.calls.size(), 2u);
  EXPECT_EQ(x.runner.calls[1].cancelledWhileRunning, "FALSE");
  EXPECT_EQ(x.f.store.Get("KORV_IsCancelled"), "TRUE");
}

// "/S" makes the run silent: no box is shown, but ABORTEDONERROR is still set.
TEST(ImmediateChangeTest, SilentCancelShowsNothing) {
  ChangeFixture x;
  x.f.SetCommandLine("/S");
  x.Set(kImmediateNative);
  x.runner.answer = Cancelled;
  x.Run("Create Folder", {"C:\\A"});
  EXPECT_TRUE(x.Boxes().empty());
  EXPECT_EQ(x.f.store.Get("ABORTEDONERROR"), "TRUE");
}

// A -1 result that is not a cancel ends the run and rolls back even though ABORTONERROR is unset
// here.
TEST(ImmediateChangeTest, AnEngineBreakdownIsNoSuccess) {
  ChangeFixture x;
  x.Set(kImmediateNative);
  x.runner.answer = [](const std::string& kind) {
    NativeRunResult r;
    if (kind != std::string("ROLLBACK")) r = {-1, "General setup failure", false};
    return r;
  };
  x.Run("Create Folder", {"C:\\A"});
  EXPECT_TRUE(x.f.run.leaveLoop);
  ASSERT_EQ(x.runner.calls.size(), 2u);
  EXPECT_EQ(x.runner.calls[1].kind, "ROLLBACK");
}

// A maintenance run that installs payload at once needs the setup's sources: the data
// folder holds them when it has the product's marker file; a silent run cannot ask for
// them and ends.
TEST(ImmediateChangeTest, InstallCommandsNeedTheirSourcesOnlyWhenCarriedOutAtOnce) {
  // When changes are delayed, no source check is made. In an immediate silent maintenance run, a
  // DATADIR without a file named by PRODUCTCODE sets LASTERROR to kSourcesNotFound and ends the
  // run before the worker is called. Once that file is written, the line runs.
  const std::string product = "{11111111-2222-3333-4444-555555555555}";
  ChangeFixture x;
  x.f.run.silent = true;
  x.Set({{"MAINTENANCE", "TRUE"}, {"PRODUCTCODE", product}, {"DATADIR", "C:\\Data\\"}});
  x.f.Machine().Files().CreateFolder("C:\\Data");
  const std::vector<std::string> params = {"u", "u", "C:\\T", "", "", "", "", "", "", "", "", ""};
  x.Set(kDelayedNative);
  x.Run("Install Files", params);
  EXPECT_FALSE(x.f.run.leaveLoop);
  EXPECT_EQ(x.f.store.Get("LASTERROR"), "");
  x.Set(kImmediateNative);
  x.Run("Install Files", params);
  EXPECT_TRUE(x.f.run.leaveLoop);
  EXPECT_EQ(x.f.store.Get("LASTERROR"), kSourcesNotFound);
  EXPECT_TRUE(x.runner.calls.empty());
  // With the marker the sources are there.
  x.f.run.leaveLoop = false;
  x.f.Machine().Files().WriteWholeFile("C:\\Data\\" + product, "");
  x.Run("Install Files", params);
  EXPECT_FALSE(x.f.run.leaveLoop);
  ASSERT_EQ(x.runner.calls.size(), 1u);
  EXPECT_EQ(x.runner.calls[0].kind, "Install Files");
}

// Each spool entry gives four lines: name, line index, record and target platform, which defaults
// to Win32. Setting targetPlatform between the lines affects only the later entry. The weight is 2
// × 1024 for two folders.
TEST(ChangeSpoolTest, KeepsQueueOrderLineAndTargetPlatformOfEachChange) {
  ChangeFixture x;
  x.Set(kDelayedNative);
  x.SetLines({{"Create Folder", {"C:\\A"}}, {"Create Folder", {"C:\\B"}}}, {});
  x.f.RunLine(0);
  x.f.run.targetPlatform = "x64";
  x.f.RunLine(1);
  EXPECT_EQ(x.install.Spool().Lines(),
            (Fields{"Create Folder", "0", "C:\\A", "Win32", "Create Folder", "1", "C:\\B", "x64"}));
  EXPECT_EQ(x.install.Spool().weight, 2048u);
}

// A queued copy weighs the sizes of its matching files at that moment. Without recursion, "*.txt"
// matches a.txt (100) only. With recursion it adds sub\c.txt for 110 more, and the spool total
// grows to 210.
TEST(ChangeSpoolTest, CopyWeighsTheMatchingFilesWhenQueued) {
  ChangeFixture x;
  x.Set(kDelayedNative);
  auto& files = x.f.Machine().Files();
  files.CreateFolder("C:\\src");
  files.CreateFolder("C:\\src\\sub");
  files.WriteWholeFile("C:\\src\\a.txt", std::string(100, 'a'));
  files.WriteWholeFile("C:\\src\\b.dat", std::string(1000, 'b'));
  files.WriteWholeFile("C:\\src\\sub\\c.txt", std::string(10, 'c'));
  x.Run("Copy/Move Local Files", {"C:\\src", "*.txt", "C:\\dst", "", "TRUE", "|FALSE"});
  EXPECT_EQ(x.install.Spool().weight, 100u);
  x.Run("Copy/Move Local Files", {"C:\\src", "*.txt", "C:\\dst", "", "TRUE", "|TRUE"});
  EXPECT_EQ(x.install.Spool().weight, 100u + 110u);
}

// A recursive walk yields the files of each subfolder before the folder's own files; without
// recursion only top.txt matches.
TEST(FileEnumerationTest, SubfoldersFirstThenTheFolderOwnFiles) {
  ChangeFixture x;
  auto& files = x.f.Machine().Files();
  files.CreateFolder("C:\\t");
  files.CreateFolder("C:\\t\\s");
  files.WriteWholeFile("C:\\t\\top.txt", "1");
  files.WriteWholeFile("C:\\t\\s\\deep.txt", "22");
  std::vector<std::string> paths;
  for (const auto& f : EnumerateFiles(files, "C:\\t", "*.txt", true)) paths.push_back(f.path);
  EXPECT_EQ(paths, (Fields{"C:\\t\\s\\deep.txt", "C:\\t\\top.txt"}));
  EXPECT_EQ(EnumerateFiles(files, "C:\\t", "*.txt", false).size(), 1u);
}

// ---- commands that act at once -------------------------------------------------------

struct FrameworkTools : ChangeFixture {
  // The path of a framework tool: the Windows folder, then
  // Microsoft.NET\Framework\<version>\<tool>.
  std::string Tool(const char* framework, const char* tool) {
    return f.Machine().Os().WindowsFolder() + "\\Microsoft.NET\\Framework\\" + framework + "\\" + tool;
  }
  FrameworkTools() { f.Machine().Files().CreateFolder("C:\\App"); }
  // Registers a simulated program at that path with the given exit code and run time; a version
  // that was never installed cannot be started.
  void Install(const char* framework, const char* tool, uint32_t exitCode, uint64_t runMs = 0) {
    f.Machine().SimProcs().Install(Tool(framework, tool), {.exitCode = exitCode, .runMs = runMs});
  }
  // Each start is reduced to its command line followed by " @" and its working folder.
  Fields Starts() {
    Fields lines;
    for (const auto& s : f.Machine().SimProcs().Starts()) lines.push_back(s.commandLine + " @" + s.folder);
    return lines;
  }
};

// The v4 tool exits 0, so the v2 tool is never started. During its 1500 ms run the message loop is
// pumped. The command line quotes both the tool and the expanded path, keeping the space in "My
// Lib.dll". The working folder is the file's folder with a trailing backslash, and the window is
// hidden.
TEST(FrameworkToolsTest, NativeImagesStopAtTheFirstToolThatSucceeds) {
  FrameworkTools x;
  x.Install("v4.0.30319", "ngen.exe", 0, 1500);
  x.Install("v2.0.50727", "ngen.exe", 0);
  x.Set({{"DIR", "C:\\App"}});
  x.Run("Generate Native Images", {"$DIR$\\My Lib.dll"});
  EXPECT_GE(x.f.Machine().SimUi().MessagePumps(), 1u);  // the wizard stayed alive
  EXPECT_EQ(x.Starts(),
            (Fields{"\"" + x.Tool("v4.0.30319", "ngen.exe") + "\" install \"C:\\App\\My Lib.dll\" @C:\\App\\"}));
  const auto starts = x.f.Machine().SimProcs().Starts();
  EXPECT_EQ(starts[0].show, platform::show_state::kHide);
}

// "|FALSE" asks for removal. v4 exits 1 and v2.0 cannot start, so v1.1 runs, which takes "/delete"
// where v4 took "uninstall".
TEST(FrameworkToolsTest, NativeImagesFallBackToOlderFrameworks) {
  FrameworkTools x;
  x.Install("v4.0.30319", "ngen.exe", 1);
  x.Install("v1.1.4322", "ngen.exe", 0);  // v2.0 is missing: a start failure
  x.Run("Generate Native Images", {"C:\\App\\Lib.dll|FALSE"});
  const Fields starts = x.Starts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0], "\"" + x.Tool("v4.0.30319", "ngen.exe") + "\" uninstall \"C:\\App\\Lib.dll\" @C:\\App\\");
  EXPECT_EQ(starts[1], "\"" + x.Tool("v1.1.4322", "ngen.exe") + "\" /delete \"C:\\App\\Lib.dll\" @C:\\App\\");
}

// A second parameter of FALSE adds "/u" before the quoted file.
TEST(FrameworkToolsTest, InstallerClassUninstallSwitch) {
  FrameworkTools x;
  x.Install("v4.0.30319", "installutil.exe", 0);
  x.Run("Run .NET Installer Class", {"C:\\App\\Svc.exe", "FALSE"});
  EXPECT_EQ(x.Starts(),
            (Fields{"\"" + x.Tool("v4.0.30319", "installutil.exe") + "\" /u \"C:\\App\\Svc.exe\" @C:\\App\\"}));
}

// A display name with Version and PublicKeyToken is looked up in the Windows assembly\GAC_32
// folder as <name>\<version>__<token>\<name>.dll. The two TRUE flags add /tlb and /codebase, and
// the tool runs with /silent from that folder.
TEST(FrameworkToolsTest, RegisterAssemblyByDisplayNameFindsItInTheGlobalCache) {
  FrameworkTools x;
  x.Install("v4.0.30319", "regasm.exe", 0);
  auto& files = x.f.Machine().Files();
  const std::string windows = x.f.Machine().Os().WindowsFolder();
  const std::string folder = windows + "\\assembly\\GAC_32\\Brel.Core\\1.2.0.0__abcdef0123456789\\";
  for (const std::string& level :
       {windows + "\\assembly", windows + "\\assembly\\GAC_32", windows + "\\assembly\\GAC_32\\Brel.Core", folder})
    files.CreateFolder(level);
  files.WriteWholeFile(folder + "Brel.Core.dll", "MZ");
  x.Run("Register Assembly",
        {"Brel.Core, Version=1.2.0.0, Culture=neutral, PublicKeyToken=abcdef0123456789|TRUE|TRUE"});
  EXPECT_EQ(x.Starts(), (Fields{"\"" + x.Tool("v4.0.30319", "regasm.exe") + "\" /tlb /codebase \"" + folder +
                                "Brel.Core.dll\" /silent @" + folder}));
}

// The result variable may be given with or without dollar signs and in any case: "other" is stored
// as OTHER. The answer is TRUE when the simulated Installer knows the product code or when the
// runner reports a native installation.
TEST(IsMsiSetupInstalledTest, InstallerStateOrThisSetupInstalledNatively) {
  const std::string code = "{99999999-2222-3333-4444-555555555555}";
  ChangeFixture x;
  x.Run("Is MSI Setup Installed", {code, "$RESULT$"});
  EXPECT_EQ(x.f.store.Get("RESULT"), "FALSE");
  x.f.Machine().SimMsi().AddProduct(code);
  x.Run("Is MSI Setup Installed", {code, "RESULT"});
  EXPECT_EQ(x.f.store.Get("RESULT"), "TRUE");
  x.f.Machine().SimMsi().RemoveProduct(code);
  x.runner.installedNatively = true;
  x.Run("Is MSI Setup Installed", {code, "other"});
  EXPECT_EQ(x.f.store.Get("OTHER"), "TRUE");
}

// With NEWINSTANCE TRUE, a new instance gets fresh product and revision codes of braced-GUID
// length (38), which differ from each other, and PRODUCTCODE is reloaded. A .msp file in C:\Setup
// keeps both codes and leaves newInstance false.
TEST(TransformInstanceTest, ANewInstanceGetsNewCodesUnlessAPatchLiesBeside) {
  for (bool patch : {false, true}) {
    ChangeFixture x;
    x.f.Machine().Files().CreateFolder("C:\\Setup");
    if (patch) x.f.Machine().Files().WriteWholeFile("C:\\Setup\\demo.msp", "patch");
    x.SetLines({{"Transform Instance"}}, {});
    const std::string product = x.f.script.Sections().productCode;
    const std::string revision = x.f.script.Sections().revisionCode;
    x.Set({{"NEWINSTANCE", "TRUE"}});
    x.f.RunLine(0);
    const auto& s = x.f.script.Sections();
    EXPECT_EQ(s.productCode == product, patch);
    EXPECT_EQ(s.revisionCode == revision, patch);
    EXPECT_EQ(x.install.newInstance, !patch);
    if (!patch) {
      EXPECT_EQ(s.productCode.size(), 38u);
      EXPECT_NE(s.productCode, s.revisionCode);
      EXPECT_EQ(x.f.store.Get("PRODUCTCODE"), s.productCode);  // the instance data reloaded
    }
  }
}

// ---- a whole run ---------------------------------------------------------------------

TEST(ChangeRunTest, TheInterpreterStartsWithEveryComponentOffAndTheHandlersSwitchTheirsOn) {
  testing::CommandFixture f;
  f.Machine().Files().CreateFolderTree(f.startupValues.tempFolder);
  script::ScriptSections s = testing::BuildScript({{"Set Variable", {"X", "0"}},
                                                   {"Create Folder", {"C:\\A"}},
                                                   {"If", {"X", "0", "1", "FALSE"}},
                                                   {"Create Folder", {"C:\\B"}},
                                                   {"End"},
                                                   {"Set Variable", {"NATIVE_ENGINE", "TRUE"}},
                                                   {"Set Variable", {"DELAYUNTIL_APPLYCHANGES", "TRUE"}},
                                                   {"Write Registry", {"0", "2", "K", "N", "D", "TRUE", "FALSE"}}});
  s.commandHeaderMap = {"AAAA0001", "1", "BBBB0002", "3", "CCCC0003", "7"};
  f.script = script::Script(std::move(s));
  script::Interpreter interpreter(f.engine, testing::EngineTable());
  interpreter.Run();
  const InstallEngine& install = f.subsystems.changes;
  EXPECT_EQ(install.SavedProperties(), (Fields{"AAAAA0001", "FALSE", "ABBBB0002", "FALSE", "ACCCC0003", "FALSE",
                                               "AAAAA0001", "TRUE", "PAAAA0001_1", "C:\\A"}));
  EXPECT_EQ(install.Spool().Lines(), (Fields{"Write Registry", "7", "FALSE,2,K,N,D,STRING", "Win32"}));
  EXPECT_EQ(install.Spool().weight, 512u);
}

// ---- Apply Changes with the native engine ------------------------------------------------

TEST(ApplyChangesTest, RunsTheUninstallAndTheSpoolAndReportsTheResult) {
  // `install` and `uninstall` are Apply Changes parameters 3 and 4. `requests` lists the kinds
  // sent to the runner, in order, and `result` is the value stored in DONE.
  struct Case {
    const char* what;
    const char* install;
    const char* uninstall;
    Vars vars;
    std::function<NativeRunResult(const std::string&)> answer;
    bool reboot;
    std::vector<std::string> requests;
    const char* result;
    const char* lastError;
    int flushes;
  };
  // Only the DELAYEDINSTALL request fails, with the given code and error, so any rollback that
  // follows succeeds.
  auto fails = [](int code, const char* error) {
    return [=](const std::string& kind) {
      return kind == std::string("DELAYEDINSTALL") ? NativeRunResult{code, error, false} : NativeRunResult{};
    };
  };
  // Without the delay there is nothing to send, but the install is still flushed. UNINSTALL always
  // precedes DELAYEDINSTALL. Code 0 reports "Setup cancelled", while -1 reports its own error.
  // Both end in CANCEL with a rollback unless NATIVE_ROLLBACK is FALSE.
  const Case cases[] = {
      {"install", "TRUE", "FALSE", kDelayedNative, nullptr, false, {"DELAYEDINSTALL"}, "COMPLETE", "", 1},
      {"changes made when met", "TRUE", "FALSE", {{"NATIVE_ENGINE", "TRUE"}}, nullptr, false, {}, "COMPLETE", "", 1},
      {"uninstall", "FALSE", "TRUE", kDelayedNative, nullptr, false, {"UNINSTALL"}, "COMPLETE", "", 0},
      {"both", "TRUE", "TRUE", kDelayedNative, nullptr, false, {"UNINSTALL", "DELAYEDINSTALL"}, "COMPLETE", "", 1},
      {"a locked file", "TRUE", "FALSE", kDelayedNative, nullptr, true, {"DELAYEDINSTALL"}, "REBOOT", "", 1},
      {"cancelled", "TRUE", "FALSE", kDelayedNative, fails(0, ""), false, {"DELAYEDINSTALL", "ROLLBACK"}, "CANCEL",
       "Setup cancelled", 0},
      {"broken down", "TRUE", "FALSE", kDelayedNative, fails(-1, "General setup failure"), false,
       {"DELAYEDINSTALL", "ROLLBACK"}, "CANCEL", "General setup failure", 0},
      {"no rollback", "TRUE", "FALSE",
       {{"NATIVE_ENGINE", "TRUE"}, {"DELAYUNTIL_APPLYCHANGES", "TRUE"}, {"NATIVE_ROLLBACK", "FALSE"}}, fails(0, ""),
       false, {"DELAYEDINSTALL"}, "CANCEL", "Setup cancelled", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChangeFixture x;
    x.Set(c.vars);
    x.f.run.silent = true;
    x.runner.answer = c.answer;
    x.runner.rebootNeeded = c.reboot;
    x.Run("Apply Changes", {"", "$DONE$", c.install, c.uninstall});
    std::vector<std::string> requests;
    for (const auto& call : x.runner.calls) requests.push_back(call.kind);
    EXPECT_EQ(requests, c.requests);
    EXPECT_EQ(x.f.store.Get("DONE"), c.result);
    EXPECT_EQ(x.f.store.Get("LASTERROR"), c.lastError);
    EXPECT_EQ(x.f.store.Get("REBOOTCOMPUTER"), c.reboot ? "TRUE" : x.f.store.Get("REBOOTCOMPUTER"));
    EXPECT_EQ(x.runner.flushes, c.flushes);
  }
}

// German is stored as ProductLanguage 1031 in the saved list; an empty or unknown language name
// adds no ProductLanguage entry.
TEST(ApplyChangesTest, TheChosenLanguageIsAPropertyOfTheInstallation) {
  for (const auto& [language, property] : std::vector<std::pair<const char*, const char*>>{
           {"German", "1031"}, {"", nullptr}, {"Klingon", nullptr}}) {
    ChangeFixture x;
    x.Set({{"NATIVE_ENGINE", "TRUE"}, {"LANGUAGE", language}});
    x.Run("Apply Changes", {"", "DONE", "TRUE", "FALSE"});
    const auto& saved = x.install.SavedProperties();
    const auto at = std::find(saved.begin(), saved.end(), "ProductLanguage");
    if (!property) {
      EXPECT_EQ(at, saved.end()) << language;
    } else {
      ASSERT_NE(at, saved.end()) << language;
      EXPECT_EQ(*(at + 1), property);
    }
  }
}

// ---- Remove Assemblies --------------------------------------------------------------

TEST(RemoveAssembliesTest, TheToolsRunOncePerAssemblyUntilOneManages) {
  // Assemblies come from the package's MsiAssembly rows, with one Name and Version query per
  // component. Each tool runs "/u Name,Version=v" for every assembly before the next tool is
  // tried. If one component has no version, nothing runs at all. gacutlrc.dll is always written,
  // and mgac.exe.config only when the first tool failed and something ran.
  const std::string package = "C:\\Support\\demo.msi";
  const std::string byComponent = "SELECT `Value` FROM  `MsiAssemblyName` WHERE `Component_`='";
  struct Case {
    const char* what;
    int toolA, toolB;  // exit codes of the framework 4 and framework 2 tools
    std::vector<std::string> versions;  // of the second assembly
    std::vector<std::string> started;   // the programs run, by file name
  };
  const Case cases[] = {
      {"the first tool manages", 0, 0, {"2.0.0.0"}, {"mgacy.exe", "mgacy.exe"}},
      {"then the second", 5, 0, {"2.0.0.0"}, {"mgacy.exe", "mgacy.exe", "mgac.exe", "mgac.exe"}},
      {"then the old utility, which is not there", 5, 5, {"2.0.0.0"},
       {"mgacy.exe", "mgacy.exe", "mgac.exe", "mgac.exe"}},
      {"names and versions that do not pair run nothing", 0, 0, {}, {}},
  };
  for (const auto& c : cases) {
    ChangeFixture x;
    auto& sim = x.f.Machine();
    x.Set({{"SUPPORTDIR", "C:\\Support\\"}, {"MSIFILE", package}});
    sim.Files().CreateFolderTree("C:\\Support");
    for (const char* resource : {"MGACY", "MGACEY", "MGACEZ", "MGAC", "MGACEX"})
      sim.SimSys().SetDataResource(resource, std::string("the file of ") + resource);
    sim.SimProcs().Install("C:\\Support\\mgacy.exe", {.exitCode = uint32_t(c.toolA)});
    sim.SimProcs().Install("C:\\Support\\mgac.exe", {.exitCode = uint32_t(c.toolB)});
    auto& msi = sim.SimMsi();
    msi.SetPackageQuery(package, "SELECT * FROM  `MsiAssembly`", {{"CompA", ""}, {"CompB", ""}});
    msi.SetPackageQuery(package, byComponent + "CompA' AND `Name`='Name'", {{"Alpha"}});
    msi.SetPackageQuery(package, byComponent + "CompA' AND `Name`='Version'", {{"1.0.0.0"}});
    msi.SetPackageQuery(package, byComponent + "CompB' AND `Name`='Name'", {{"Beta"}});
    std::vector<std::vector<std::string>> versions;
    for (const auto& v : c.versions) versions.push_back({v});
    msi.SetPackageQuery(package, byComponent + "CompB' AND `Name`='Version'", versions);
    x.Run("Remove Assemblies", {});
    std::vector<std::string> started, arguments;
    for (const auto& start : sim.SimProcs().Starts()) {
      started.push_back(start.program.substr(start.program.rfind('\\') + 1));
      // Keeps each command line from its "/u" switch onward, which drops the quoted program path.
      arguments.push_back(start.commandLine.substr(start.commandLine.find("/u")));
    }
    EXPECT_EQ(started, c.started) << c.what;
    if (!started.empty()) {
      EXPECT_EQ(arguments[0], "/u Alpha,Version=1.0.0.0") << c.what;
      EXPECT_EQ(arguments[1], "/u Beta,Version=2.0.0.0") << c.what;
    }
    EXPECT_EQ(sim.Files().FileExists("C:\\Support\\gacutlrc.dll"), true) << c.what;
    EXPECT_EQ(sim.Files().FileExists("C:\\Support\\mgac.exe.config"), c.toolA != 0 && !started.empty()) << c.what;
  }
}

// An uninstall-only Apply Changes whose NATIVE_LOGGING points into C:\Old\Logs removes that logs
// folder but keeps C:\Old. It resets NATIVE_ERROR to PROMPT and NATIVE_OVERWRITE_OLDER to FALSE.
// Since nothing was installed, nothing is flushed.
TEST(ApplyChangesTest, AForeignLogsFolderGoesAfterItsUninstall) {
  ChangeFixture x;
  auto& files = x.f.Machine().Files();
  files.CreateFolderTree("C:\\Old\\Logs");
  files.WriteWholeFile("C:\\Old\\Logs\\app.native.data.log", "x");
  x.Set({{"NATIVE_ENGINE", "TRUE"}, {"NATIVE_LOGGING", "C:\\Old\\Logs\\app"}, {"NATIVE_ERROR", "IGNORE"}});
  x.Run("Apply Changes", {"", "DONE", "FALSE", "TRUE"});
  EXPECT_EQ(x.f.store.Get("DONE"), "COMPLETE");
  EXPECT_FALSE(files.FolderExists("C:\\Old\\Logs"));
  EXPECT_TRUE(files.FolderExists("C:\\Old"));
  EXPECT_EQ(x.f.store.Get("NATIVE_ERROR"), "PROMPT");
  EXPECT_EQ(x.f.store.Get("NATIVE_OVERWRITE_OLDER"), "FALSE");
  EXPECT_EQ(x.runner.flushes, 0);
}

TEST(ApplyChangesTest, TheWindowsInstallerEngineIsNotThereYet) {
  ChangeFixture x;
  try {
    x.Run("Apply Changes", {"", "DONE", "TRUE", "FALSE"});
    FAIL() << "Apply Changes passed without an engine";
  } catch (const EngineError& e) {
    EXPECT_NE(std::string(e.what()).find("Windows Installer engine"), std::string::npos) << e.what();
  }
}

// ---- Terminate Program ------------------------------------------------------------------

TEST(TerminateProgramTest, ClosesTheTopmostMatchingWindowEachPass) {
  // Both viewer windows match the title text and class text, and each close attempt sends
  // WM_CANCELMODE and then WM_CLOSE. The window that ignores it receives 18 messages, which fixes
  // how often the command retries. Notepad matches neither text and gets nothing.
  ChangeFixture x;
  auto& procs = x.f.Machine().SimProcs();
  const auto other = procs.AddTopLevelWindow("Notepad", "notes.txt - Notepad");
  // Stays open when asked: every pass asks it again.
  const auto viewer = procs.AddTopLevelWindow("QvViewerMain", "Photo Viewer", false);
  const auto second = procs.AddTopLevelWindow("QvViewerMain", "Photo Viewer - Album");
  x.Run("Terminate Program", {"Photo Viewer", "QvViewer"});
  EXPECT_EQ(procs.MessagesTo(second), (std::vector<std::string>{"WM_CANCELMODE", "WM_CLOSE"}));
  EXPECT_EQ(procs.MessagesTo(viewer).size(), 18u);
  EXPECT_TRUE(procs.MessagesTo(other).empty());
  // Both texts empty: nothing is closed.
  x.Run("Terminate Program", {"", ""});
  EXPECT_TRUE(procs.MessagesTo(other).empty());
}

// A cancel with ABORTONERROR in a waiting command rolls the run back, with the native
// engine only.
TEST(RollBackAbortedRunTest, OnlyTheNativeEngineRollsBack) {
  struct Case {
    Vars vars;
    bool rolledBack;
  };
  const Case cases[] = {
      {{{"NATIVE_ENGINE", "TRUE"}}, true},
      {{{"NATIVE_ENGINE", "TRUE"}, {"NATIVE_ROLLBACK", "FALSE"}}, false},
      {{{"NATIVE_ENGINE", "FALSE"}}, false},
  };
  for (const Case& c : cases) {
    ChangeFixture x;
    x.Set(c.vars);
    x.SetLines({{"Comment", {}}}, {""});
    script::CommandContext context(x.f.engine, x.f.run, 0);
    x.install.RollBackAbortedRun(context);
    EXPECT_EQ(x.runner.calls.size(), c.rolledBack ? 1u : 0u);
    if (c.rolledBack) {
      EXPECT_EQ(x.runner.calls[0].kind, "ROLLBACK");
    }
  }
}

}  // namespace
}  // namespace qv::engine
