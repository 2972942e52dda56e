/*
 * Tests each reverse action of the uninstall log on a simulated 64-bit Windows 7 machine. The
 * fixture builds a SimPlatform over a temporary root and a NativeStepsDouble that records trace
 * lines, progress, prompts, platform switches, environment notices and the reboot flag. Run wraps
 * the given data in a LogEntry and hands it to the kind's reverse function through a ReverseStep,
 * which is the path a replay takes. A test sets up files, registry values or fault rules, runs one
 * entry and then checks both the machine and what the double recorded. The first test replays a
 * whole UninstallLog instead, and the last checks RemoveListItem on its own.
 */
#include "engine/reverse_actions.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"
#include "support/native_steps_double.h"
#include "support/pe_fixture.h"

namespace qv::engine {
namespace {

using platform::RegRoot;
using platform::RegValue;
using platform::RegView;
namespace sim = platform::sim;

// Holds one reference count per shared file, with the file's full path as the value name; the
// Unshare tests write a DWORD count here.
constexpr const char* kShared = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";

// One reverse action at a time on a 64-bit Windows 7, run as the replay runs it.
class ReverseActionsTest : public ::testing::Test {
 protected:
  // Win32 is the starting target, so RegistryView() gives the 32-bit view until a test switches to
  // x64.
  ReverseActionsTest() : machine_(root_.Path()), steps_(machine_, store_) { steps_.SetTargetPlatform("Win32"); }

  // Builds the entry the way Read would: kind name, data, weight, current target platform and the
  // kind pointer. The weight defaults to 1 because no single-action test checks it.
  ReverseOutcome Run(const LogEntryKind& kind, std::vector<std::string> data, uint64_t weight = 1) {
    LogEntry entry{std::string(kind.name), std::move(data), weight, steps_.TargetPlatform(), &kind};
    ReverseStep step(steps_, entry);
    return kind.reverse(step);
  }
  // Parent folders up to the last backslash are made first. A failing ASSERT here only returns
  // from this helper, not from the test.
  void Put(const std::string& path, const std::string& bytes = "x") {
    machine_.Files().CreateFolderTree(path.substr(0, path.rfind('\\')));
    ASSERT_EQ(machine_.Files().WriteWholeFile(path, bytes), platform::kSuccess);
  }
  bool Exists(const std::string& path) { return machine_.Files().FileExists(path); }
  // Any read error is ignored, so a missing file reads as an empty string.
  std::string Read(const std::string& path) {
    std::string bytes;
    machine_.Files().ReadWholeFile(path, bytes);
    return bytes;
  }
  platform::Registry& Reg() { return machine_.Reg(); }
  // Every registry helper goes through steps_.RegistryView(), so it follows the current target
  // platform; RegistryEntryUsesTheViewOfItsPlatform depends on this.
  void WriteValue(RegRoot root, const std::string& key, const std::string& name, const RegValue& value) {
    Reg().CreateKey(root, key, steps_.RegistryView());
    ASSERT_EQ(Reg().WriteValue(root, key, name, value, steps_.RegistryView()), platform::kSuccess);
  }
  bool ValueExists(RegRoot root, const std::string& key, const std::string& name) {
    RegValue v;
    return Reg().ReadValue(root, key, name, v, steps_.RegistryView()) == platform::kSuccess;
  }
  bool KeyExists(RegRoot root, const std::string& key) { return Reg().KeyExists(root, key, steps_.RegistryView()); }
  // Keeps only deletions: a pending operation with an empty destination deletes its source at
  // restart, and renames are dropped.
  std::vector<std::string> Pending() {
    std::vector<platform::PendingFileOperation> ops;
    machine_.Reboot().PendingOperations(ops);
    std::vector<std::string> deletes;
    for (const auto& op : ops)
      if (op.to.empty()) deletes.push_back(op.from);
    return deletes;
  }

  // Members are initialised in declaration order: machine_ needs root_.Path(), and steps_ needs
  // both machine_ and store_.
  sim::testing::TempRoot root_;
  sim::SimPlatform machine_;
  script::VariableStore store_;
  testing::NativeStepsDouble steps_;
};

// SOFTWARE\A does not exist yet when LogRegistry runs, so the entry lists C, B and A as keys to
// remove. Adding Other to A afterwards keeps A from being deleted.
TEST_F(ReverseActionsTest, RegistryEntryRemovesTheValueAndTheKeysTheWriteMade) {
  UninstallLog log(machine_, store_, [](bool) { return std::string("C:\\Cache\\"); });
  log.LogRegistry(steps_, RegRoot::LocalMachine, "SOFTWARE\\A\\B\\C", "Name");
  WriteValue(RegRoot::LocalMachine, "SOFTWARE\\A\\B\\C", "Name", RegValue::String("v"));
  // Something else lives in SOFTWARE\A: that key stays.
  WriteValue(RegRoot::LocalMachine, "SOFTWARE\\A", "Other", RegValue::Dword(1));
  // The expected weight of 2048 is the per-key weight taken four times, once for the value and
  // once for each of the three logged keys.
  ASSERT_TRUE(log.Replay(steps_, true));

  EXPECT_FALSE(KeyExists(RegRoot::LocalMachine, "SOFTWARE\\A\\B"));
  EXPECT_TRUE(ValueExists(RegRoot::LocalMachine, "SOFTWARE\\A", "Other"));
  EXPECT_EQ(steps_.trace,
            (std::vector<std::string>{
                "        <Delete Registry>",
                "        < -2147483646,SOFTWARE\\A\\B\\C,Name,SOFTWARE\\A\\B\\C,SOFTWARE\\A\\B,SOFTWARE\\A >",
                "          < HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B\\C\\Name >",
                "          < HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B\\C >",
                "          < HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B >",
                "        </Delete Registry>",
            }));
  ASSERT_EQ(steps_.progress.size(), 1u);
  EXPECT_EQ(steps_.progress[0].text, "HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B\\C\\Name");
  EXPECT_EQ(steps_.progress[0].weight, 2048u);
}

// The same key is written in both views. Deleting it with the x64 target must leave the 32-bit
// copy in place.
TEST_F(ReverseActionsTest, RegistryEntryUsesTheViewOfItsPlatform) {
  steps_.SetTargetPlatform("x64");
  WriteValue(RegRoot::LocalMachine, "SOFTWARE\\Brelmont64", "v", RegValue::Dword(1));
  steps_.SetTargetPlatform("Win32");
  WriteValue(RegRoot::LocalMachine, "SOFTWARE\\Brelmont64", "v", RegValue::Dword(1));
  steps_.SetTargetPlatform("x64");
  Run(reverse::kDeleteRegistry, {"-2147483646", "SOFTWARE\\Brelmont64", "v", "SOFTWARE\\Brelmont64"});
  EXPECT_FALSE(KeyExists(RegRoot::LocalMachine, "SOFTWARE\\Brelmont64"));
  steps_.SetTargetPlatform("Win32");
  EXPECT_TRUE(ValueExists(RegRoot::LocalMachine, "SOFTWARE\\Brelmont64", "v"));
}

// The first run removes nothing because the deepest folder still holds a file. The second removes
// all three, and its progress names the first data item.
TEST_F(ReverseActionsTest, FolderEntryRemovesEmptyFoldersAndStopsAtOneThatHoldsSomething) {
  machine_.Files().CreateFolderTree("C:\\App\\Sub\\Deeper");
  Put("C:\\App\\Sub\\Deeper\\user.txt");
  Run(reverse::kDeleteFolder, {"C:\\App\\Sub\\Deeper", "C:\\App\\Sub", "C:\\App"});
  EXPECT_TRUE(Exists("C:\\App\\Sub\\Deeper\\user.txt"));

  machine_.Files().RemoveFile("C:\\App\\Sub\\Deeper\\user.txt");
  Run(reverse::kDeleteFolder, {"C:\\App\\Sub\\Deeper", "C:\\App\\Sub", "C:\\App"});
  EXPECT_FALSE(machine_.Files().FolderExists("C:\\App"));
  EXPECT_EQ(steps_.progress.back().text, "C:\\App\\Sub\\Deeper");
}

// The DLL starts with a count of 2. The first run only lowers it to 1; the second deletes the
// value and the file. Only the self-registering kind starts a process on top of that.
TEST_F(ReverseActionsTest, SharedFileGoesWithItsLastReference) {
  for (const LogEntryKind* kind : {&reverse::kUnshareFile, &reverse::kUnshareSelfRegisteringFile}) {
    SCOPED_TRACE(kind);
    const std::string dll = "C:\\Program Files\\Common Files\\Brelmont\\shared.dll";
    // A real PE image is written so that the library's bitness can be read from it; regsvr32 is
    // placed so that unregistering has something to start.
    Put(dll, testing::MakePeImage({{".text", 0x200}}));
    Put(machine_.Os().SystemFolder() + "\\regsvr32.exe");
    WriteValue(RegRoot::LocalMachine, kShared, dll, RegValue::Dword(2));
    const size_t startsBefore = machine_.SimProcs().Starts().size();

    // Installed twice: the first removal only counts down.
    Run(*kind, {dll});
    RegValue count;
    ASSERT_EQ(Reg().ReadValue(RegRoot::LocalMachine, kShared, dll, count, steps_.RegistryView()), platform::kSuccess);
    EXPECT_EQ(count.AsDword(), 1u);
    EXPECT_TRUE(Exists(dll));

    Run(*kind, {dll});
    EXPECT_FALSE(ValueExists(RegRoot::LocalMachine, kShared, dll));
    EXPECT_FALSE(Exists(dll));
    const bool registers = kind == &reverse::kUnshareSelfRegisteringFile;
    EXPECT_EQ(machine_.SimProcs().Starts().size(), startsBefore + (registers ? 1 : 0));

    // Without a count nothing is touched.
    Put(dll);
    Run(*kind, {dll});
    EXPECT_TRUE(Exists(dll));
    machine_.Files().RemoveFile(dll);
  }
}

// Only the 64-bit image (flag true) is expected to run with the x64 platform. The recorded
// platforms show the switch and the return to Win32 afterwards.
TEST_F(ReverseActionsTest, UnregisteringUsesRegsvr32OfTheLibrarysBitness) {
  const std::string dll32 = "C:\\Program Files (x86)\\App\\lib32.dll";
  const std::string dll64 = "C:\\Program Files\\App\\lib64.dll";
  Put(dll32, testing::MakePeImage({{".text", 0x200}}));
  Put(dll64, testing::MakePeImage({{".text", 0x200}}, true));
  Put("C:\\Windows\\SysWOW64\\regsvr32.exe");
  {
    sim::SimFileSystem& files = machine_.SimFiles();
    // SetRedirection returns the previous state. Turning it off puts this copy in the real
    // System32 rather than SysWOW64, and the old state is restored after.
    bool was = files.SetRedirection(false);
    Put("C:\\Windows\\System32\\regsvr32.exe");
    files.SetRedirection(was);
  }
  Put("C:\\App\\server.exe");
  steps_.platforms.clear();
  // Platform switches are cleared first so that only those made by the three runs below are
  // compared.
  Run(reverse::kUnregisterFile, {dll32});
  Run(reverse::kUnregisterFile, {dll64});
  Run(reverse::kUnregisterFile, {"C:\\App\\server.exe"});

  auto starts = machine_.SimProcs().Starts();
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0].commandLine, "\"" + machine_.Os().SystemFolder() + "\\regsvr32.exe\" \"" + dll32 + "\" /u /s");
  EXPECT_EQ(starts[0].folder, "C:\\Program Files (x86)\\App");
  EXPECT_EQ(starts[1].commandLine, "\"" + machine_.Os().SystemFolder() + "\\regsvr32.exe\" \"" + dll64 + "\" /u /s");
  EXPECT_EQ(starts[2].commandLine, "\"C:\\App\\server.exe\" /unregserver");
  EXPECT_EQ(steps_.platforms, (std::vector<std::string>{"Win32", "Win32", "x64", "Win32"}));
  EXPECT_EQ(steps_.progress[0].text, "unregsvr32 " + dll32);
}

// An empty value removes the whole key, as the last case shows, and a list left empty also removes
// the key.
TEST_F(ReverseActionsTest, IniEntryTakesItsValueOutOfTheList) {
  struct Case {
    const char* before;
    const char* value;
    const char* after;  // null: the key is gone
  } cases[] = {
      {"a, b, c", "b", "a, c"},
      {"b", "b", nullptr},
      {"a,b,c", "b", "a,c"},
      {"a, b", "b", "a"},
      {"b, a", "b", "a"},
      // Only whole items count: "b" is no part of "ab".
      {"ab, c", "b", "ab, c"},
      {"a, c", "b", "a, c"},
      {"whatever", "", nullptr},
  };
  const std::string ini = "C:\\App\\app.ini";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " - " + c.value);
    Put(ini, std::string("[Main]\r\nList=") + c.before + "\r\nOther=1\r\n");
    Run(reverse::kRemoveIniEntry, {ini, "Main", "List", c.value});
    if (c.after)
      EXPECT_EQ(Read(ini), std::string("[Main]\r\nList=") + c.after + "\r\nOther=1\r\n");
    else
      EXPECT_EQ(Read(ini), "[Main]\r\nOther=1\r\n");
  }
  // The first trace line comes from the first case, "a, b, c" becoming "a, c".
  EXPECT_EQ(steps_.trace.front(), "        < C:\\App\\app.ini: [Main] List=a, c >");
}

// First run: the appended text is cut from PATH, the REG_EXPAND_SZ type is kept and one notice is
// sent. The entry marked TRUE deletes its value outright and sends a second notice.
TEST_F(ReverseActionsTest, EnvironmentEntryCutsTheAddedTextOrDeletesAReplacedValue) {
  const char* key = "System\\CurrentControlSet\\Control\\Session Manager\\Environment";
  WriteValue(RegRoot::LocalMachine, key, "PATH",
             RegValue::String("%SystemRoot%;C:\\App\\bin", platform::regtype::kExpandSz));
  Run(reverse::kDeleteEnvironment, {"-2147483646", key, "PATH", ";C:\\App\\bin", "2", "FALSE"});
  RegValue now;
  ASSERT_EQ(Reg().ReadValue(RegRoot::LocalMachine, key, "PATH", now, steps_.RegistryView()), platform::kSuccess);
  EXPECT_EQ(now.AsString(), "%SystemRoot%");
  EXPECT_EQ(now.type, platform::regtype::kExpandSz);
  EXPECT_EQ(steps_.trace.back(), "        < PATH=%SystemRoot% >");
  EXPECT_EQ(steps_.environmentNotices, 1);

  // Added text that is no longer there: nothing changes, nobody is told.
  Run(reverse::kDeleteEnvironment, {"-2147483646", key, "PATH", ";C:\\Gone", "2", "FALSE"});
  EXPECT_EQ(steps_.environmentNotices, 1);

  WriteValue(RegRoot::CurrentUser, "Environment", "APP_HOME", RegValue::String("C:\\App"));
  Run(reverse::kDeleteEnvironment, {"-2147483647", "Environment", "APP_HOME", "C:\\App", "1", "TRUE"});
  EXPECT_FALSE(ValueExists(RegRoot::CurrentUser, "Environment", "APP_HOME"));
  EXPECT_EQ(steps_.environmentNotices, 2);
}

// UsageCount 2 drops to 1 on the first run. The second run removes the driver key, its entry under
// ODBC Drivers and both files.
TEST_F(ReverseActionsTest, OdbcDriverCountsDownThenGoesWithItsFiles) {
  const std::string key = "SOFTWARE\\ODBC\\ODBCINST.INI\\Brelmont Driver";
  const char* drivers = "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers";
  WriteValue(RegRoot::LocalMachine, key, "UsageCount", RegValue::Dword(2));
  WriteValue(RegRoot::LocalMachine, drivers, "Brelmont Driver", RegValue::String("Installed"));
  Put("C:\\App\\odbc.dll");
  Put("C:\\App\\odbcsetup.dll");
  const std::vector<std::string> data = {"Brelmont Driver", "C:\\App\\odbc.dll", "C:\\App\\odbcsetup.dll"};

  Run(reverse::kDeleteOdbcDriver, data);
  RegValue count;
  ASSERT_EQ(Reg().ReadValue(RegRoot::LocalMachine, key, "UsageCount", count, steps_.RegistryView()),
            platform::kSuccess);
  EXPECT_EQ(count.AsDword(), 1u);
  EXPECT_TRUE(Exists("C:\\App\\odbc.dll"));

  Run(reverse::kDeleteOdbcDriver, data);
  EXPECT_FALSE(KeyExists(RegRoot::LocalMachine, key));
  EXPECT_FALSE(ValueExists(RegRoot::LocalMachine, drivers, "Brelmont Driver"));
  EXPECT_FALSE(Exists("C:\\App\\odbc.dll") || Exists("C:\\App\\odbcsetup.dll"));

  // The key is gone already: no count of -1 is written back.
  Run(reverse::kDeleteOdbcDriver, data);
  EXPECT_FALSE(KeyExists(RegRoot::LocalMachine, key));
}

// Deleting fails with access denied. The file then gets the first free numbered suffix (.0 is
// taken, so .1), and the renamed copy is queued for deletion at restart.
TEST_F(ReverseActionsTest, AFileInUseIsRenamedAsideAndDeletedAtRestart) {
  Put("C:\\App\\running.dll");
  Put("C:\\App\\running.dll.0");  // taken: the next free number is used
  // Loaded: it cannot be deleted, but it can be renamed.
  machine_.Faults().Add(
      sim::FaultRule::On(sim::FaultOp::RemoveFile, "C:\\App\\running.dll", platform::kErrorAccessDenied));
  EXPECT_EQ(ReleaseFile(machine_, "C:\\App\\running.dll"), FileRelease::RenamedAside);
  EXPECT_FALSE(Exists("C:\\App\\running.dll"));
  EXPECT_TRUE(Exists("C:\\App\\running.dll.1"));
  EXPECT_EQ(Pending(), std::vector<std::string>{"C:\\App\\running.dll.1"});
  EXPECT_FALSE(steps_.rebootNeeded);
}

// A locked file can be neither deleted nor renamed, so its own path is queued for restart. The run
// still ends Done, with no prompt but with the reboot flag set.
TEST_F(ReverseActionsTest, ALockedFileIsDeletedAtRestartAndTheRunNeedsOne) {
  Put("C:\\App\\locked.dll");
  machine_.Faults().Add(sim::FaultRule::LockedFile("C:\\App\\locked.dll"));
  EXPECT_EQ(ReleaseFile(machine_, "C:\\App\\locked.dll"), FileRelease::Locked);
  EXPECT_EQ(Run(reverse::kDeleteFile, {"C:\\App\\locked.dll"}), ReverseOutcome::Done);
  EXPECT_EQ(Pending(), std::vector<std::string>{"C:\\App\\locked.dll"});
  EXPECT_TRUE(steps_.rebootNeeded);
  EXPECT_TRUE(steps_.prompts.empty());
  EXPECT_EQ(steps_.trace.back(), "          < C:\\App\\locked.dll >");
}

// A file that is already gone ends the step as Done without asking, yet the trace still names it.
TEST_F(ReverseActionsTest, AMissingFileCountsAsDeleted) {
  EXPECT_EQ(Run(reverse::kDeleteFile, {"C:\\App\\gone.txt"}), ReverseOutcome::Done);
  EXPECT_TRUE(steps_.prompts.empty());
  EXPECT_EQ(steps_.trace.back(), "          < C:\\App\\gone.txt >");
}

// The fault fires twice. Two Retry answers let the third attempt succeed, and the prompt joins the
// error text with the change it was trying to make. After that, Ignore yields Done and Abort
// yields Aborted, and neither changes the file.
TEST_F(ReverseActionsTest, AFailingCallAsksAndRetriesIgnoresOrAborts) {
  Put("C:\\App\\keep.ini", "[Main]\r\nList=a, b\r\n");
  machine_.Faults().Add(sim::FaultRule::AccessDenied("C:\\App\\keep.ini").Times(2));
  steps_.answers = {ErrorAnswer::Retry, ErrorAnswer::Retry};
  EXPECT_EQ(Run(reverse::kRemoveIniEntry, {"C:\\App\\keep.ini", "Main", "List", "b"}), ReverseOutcome::Done);
  EXPECT_EQ(steps_.prompts.size(), 2u);
  EXPECT_EQ(Read("C:\\App\\keep.ini"), "[Main]\r\nList=a\r\n");
  EXPECT_EQ(steps_.prompts[0].message,
            machine_.ErrorText(platform::kErrorAccessDenied) + "\r\n\r\nC:\\App\\keep.ini: [Main] List=a");

  machine_.Faults().Add(sim::FaultRule::AccessDenied("C:\\App\\keep.ini"));
  steps_.answers = {ErrorAnswer::Ignore};
  EXPECT_EQ(Run(reverse::kRemoveIniEntry, {"C:\\App\\keep.ini", "Main", "List", "a"}), ReverseOutcome::Done);
  steps_.answers = {ErrorAnswer::Abort};
  EXPECT_EQ(Run(reverse::kRemoveIniEntry, {"C:\\App\\keep.ini", "Main", "List", "a"}), ReverseOutcome::Aborted);
  EXPECT_EQ(Read("C:\\App\\keep.ini"), "[Main]\r\nList=a\r\n");
}

// Unlike the ini action, which drops the key, RemoveListItem leaves a sole item as it is. Only one
// of two equal items goes, and an item may itself contain spaces.
TEST(RemoveListItemTest, CutsOnlyAWholeItemWithOneSeparator) {
  struct Case {
    const char* list;
    const char* item;
    const char* after;
  } cases[] = {
      {"a, b, c", "b", "a, c"}, {"a,b,c", "b", "a,c"},    {"a, b", "b", "a"},     {"a,b", "b", "a"},
      {"b, c", "b", "c"},       {"b", "b", "b"},          {"ab, b", "b", "ab"},   {"ab, c", "b", "ab, c"},
      {"a, bc", "b", "a, bc"},  {"a, b, b", "b", "a, b"}, {"x y, z", "x y", "z"},
  };
  for (const auto& c : cases) EXPECT_EQ(RemoveListItem(c.list, c.item), c.after) << c.list << " - " << c.item;
}

}  // namespace
}  // namespace qv::engine
