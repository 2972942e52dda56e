/*
 * Tests of the uninstall log against a simulated 64-bit Windows machine and a recording double of
 * the native steps, covering logging, flushing, reading, base path choice, the native-install
 * check and replay. Each test logs through the fixture's log_, which is fed by steps_, and then
 * inspects the pending entries, the four files under kBase, or what the double recorded (trace,
 * platforms, progress, prompts). The replay tests check the run's progress maximum, target
 * platform and NATIVE_PROGRESS after the replay, and check which entries were undone by whether
 * their files still exist.
 */
#include "engine/uninstall_log.h"

#include <gtest/gtest.h>

#include "common/comma_text.h"
#include "common/engine_error.h"
#include "common/text.h"
#include "engine/product_bootstrap.h"
#include "engine/reverse_actions.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"
#include "support/native_steps_double.h"

namespace qv::engine {
namespace {

using platform::RegRoot;
using platform::RegView;
namespace sim = platform::sim;

// The base BasePath yields with this fixture: the cache base "C:\Cache\", the revision code as a
// folder and the product code as the file stem.
constexpr const char* kBase = "C:\\Cache\\{REV-1}\\{PROD-1}";

// A 64-bit Windows 7 with an engine whose cache base is C:\Cache\ (the all-users flag
// it was asked for is kept).
class UninstallLogTest : public ::testing::Test {
 protected:
  // The cache base records the all-users flag it was asked for and always answers C:\Cache\, so
  // every log of this fixture lands under kBase.
  UninstallLogTest()
      : machine_(root_.Path()), steps_(machine_, store_), log_(machine_, store_, [this](bool allUsers) {
          askedAllUsers_ = allUsers;
          return std::string("C:\\Cache\\");
        }) {
    store_.SetVariable("PRODUCTCODE", "{PROD-1}", "test");
    store_.SetVariable("REVISIONCODE", "{REV-1}", "test");
    // A value the replay tests expect to find again afterwards, since a replay uses
    // NATIVE_PROGRESS for its own counting.
    store_.SetVariable("NATIVE_PROGRESS", "77", "test");
  }

  // Parent folders first, since the write needs them; an ASSERT in a void helper ends only the
  // helper, but the test is still marked failed.
  void Put(const std::string& path, const std::string& bytes = "x") {
    machine_.Files().CreateFolderTree(path.substr(0, path.rfind('\\')));
    ASSERT_EQ(machine_.Files().WriteWholeFile(path, bytes), platform::kSuccess);
  }
  // The read's result code is ignored; tests compare the bytes only.
  std::string Read(const std::string& path) {
    std::string bytes;
    machine_.Files().ReadWholeFile(path, bytes);
    return bytes;
  }
  bool Exists(const std::string& path) { return machine_.Files().FileExists(path); }
  // A file the engine created: the entry that deletes it again.
  void Created(const std::string& path) {
    Put(path);
    log_.Log(steps_, reverse::kDeleteFile, path);
  }

  // Declaration order is construction order: machine_ needs root_, steps_ and log_ need machine_
  // and store_, and askedAllUsers_ is set before log_'s cache base can write it.
  sim::testing::TempRoot root_;
  sim::SimPlatform machine_;
  script::VariableStore store_;
  testing::NativeStepsDouble steps_;
  bool askedAllUsers_ = false;
  UninstallLog log_;
};

// The key is kept with its trailing separator, then each key the write would create is listed
// without one, deepest first. SOFTWARE already exists and is not listed.
TEST_F(UninstallLogTest, RegistryEntryListsTheKeysTheWriteCreatesDeepestFirst) {
  log_.LogRegistry(steps_, RegRoot::LocalMachine, "SOFTWARE\\A\\B\\C\\", "Name");
  ASSERT_EQ(log_.Pending().size(), 1u);
  const LogEntry& e = log_.Pending()[0];
  EXPECT_EQ(e.kind, "Delete Registry");
  EXPECT_EQ(e.data, (std::vector<std::string>{"-2147483646", "SOFTWARE\\A\\B\\C\\", "Name", "SOFTWARE\\A\\B\\C",
                                              "SOFTWARE\\A\\B", "SOFTWARE\\A"}));
  EXPECT_EQ(e.weight, 2048u);
  EXPECT_EQ(e.platform, "Win32");
}

// The predefined root handles 0x80000000 to 0x80000003 read as signed 32-bit numbers.
TEST_F(UninstallLogTest, RegistryRootsAreWrittenAsSignedHandleValues) {
  struct Case {
    RegRoot root;
    const char* value;
  } cases[] = {{RegRoot::ClassesRoot, "-2147483648"},
               {RegRoot::CurrentUser, "-2147483647"},
               {RegRoot::LocalMachine, "-2147483646"},
               {RegRoot::Users, "-2147483645"}};
  for (const auto& c : cases) {
    log_.LogRegistry(steps_, c.root, "Software", "v");
    EXPECT_EQ(log_.Pending().back().data[0], c.value);
  }
}

// Under x64 the key exists, so only root, key and value name are stored (3 fields, weight 512);
// the 32-bit view does not see it, so the key itself is added (4 fields, weight 1024).
TEST_F(UninstallLogTest, RegistryWalkLooksInTheViewOfTheTargetPlatform) {
  // The key is there for 64-bit programs only.
  ASSERT_EQ(machine_.Reg().CreateKey(RegRoot::LocalMachine, "SOFTWARE\\Only64", RegView::Force64), platform::kSuccess);
  steps_.SetTargetPlatform("x64");
  log_.LogRegistry(steps_, RegRoot::LocalMachine, "SOFTWARE\\Only64", "v");
  steps_.SetTargetPlatform("Win32");
  log_.LogRegistry(steps_, RegRoot::LocalMachine, "SOFTWARE\\Only64", "v");
  ASSERT_EQ(log_.Pending().size(), 2u);
  EXPECT_EQ(log_.Pending()[0].data.size(), 3u);
  EXPECT_EQ(log_.Pending()[0].weight, 512u);
  EXPECT_EQ(log_.Pending()[0].platform, "x64");
  EXPECT_EQ(log_.Pending()[1].data.size(), 4u);
  EXPECT_EQ(log_.Pending()[1].weight, 1024u);
}

// The trailing separator on the existing folder does not matter. For the new folder, each missing
// level is listed deepest first, and C:\App is left out because it exists (2 fields, weight 2048).
TEST_F(UninstallLogTest, FolderEntryOnlyForFoldersThatDoNotExistYet) {
  machine_.Files().CreateFolderTree("C:\\App");
  log_.LogFolder(steps_, "C:\\App\\");
  EXPECT_TRUE(log_.Pending().empty());
  // The files copied into the existing folder are still logged.
  log_.Log(steps_, reverse::kDeleteFile, "C:\\App\\a.txt");
  log_.LogFolder(steps_, "C:\\App\\Sub\\Deeper");
  ASSERT_EQ(log_.Pending().size(), 2u);
  EXPECT_EQ(log_.Pending()[0].kind, "Delete File");
  EXPECT_EQ(log_.Pending()[1].kind, "Delete Folder");
  EXPECT_EQ(log_.Pending()[1].data, (std::vector<std::string>{"C:\\App\\Sub\\Deeper", "C:\\App\\Sub"}));
  EXPECT_EQ(log_.Pending()[1].weight, 2048u);
}

// The names and weights every log written so far holds: they never change.
TEST_F(UninstallLogTest, EachEntryKindIsWrittenWithItsNameAndWeight) {
  struct Case {
    const LogEntryKind& entry;
    const char* name;
    uint64_t weight;
  } cases[] = {
      {reverse::kDeleteFile, "Delete File", 1024},
      {reverse::kUnregisterFile, "Unregister File", 102400},
      {reverse::kUnshareFile, "Unshare File", 512},
      {reverse::kUnshareSelfRegisteringFile, "Unshare Self Registering File", 102912},
      {reverse::kRemoveAssembly, "Remove Assembly", 102400},
      {reverse::kDeleteService, "Delete Service", 5120},
      {reverse::kDeleteOdbcDriver, "Delete ODBC Driver", 10240},
      {reverse::kDeleteEnvironment, "Delete Environment", 1024},
      {reverse::kRemoveIniEntry, "Remove INI Entry", 10240},
      {reverse::kRemoveOdbcDsn, "Remove ODBC DSN", 5120},
      {reverse::kMoveFileBack, "Move File Back", 1024},
  };
  for (const auto& c : cases) {
    log_.Log(steps_, c.entry, "some data");
    EXPECT_EQ(log_.Pending().back().kind, c.name);
    EXPECT_EQ(log_.Pending().back().weight, c.weight);
    EXPECT_EQ(log_.Pending().back().data, std::vector<std::string>{"some data"});
    EXPECT_EQ(FindLogEntryKind(text::UpperCase(c.name)), &c.entry) << c.name;
  }
  EXPECT_EQ(FindLogEntryKind("Delete Everything"), nullptr);
}

// Only the newest entry goes; older pending entries keep their order.
TEST_F(UninstallLogTest, TakeBackDropsTheLastEntry) {
  log_.Log(steps_, reverse::kDeleteFile, "C:\\a");
  log_.Log(steps_, reverse::kDeleteFile, "C:\\b");
  log_.TakeBack();
  ASSERT_EQ(log_.Pending().size(), 1u);
  EXPECT_EQ(log_.Pending()[0].data[0], "C:\\a");
}

// "false" in lower case turns logging off as well, and TakeBack is then a no-op, so the entry made
// before stays.
TEST_F(UninstallLogTest, NothingIsLoggedOrTakenBackWhileLoggingIsOff) {
  log_.Log(steps_, reverse::kDeleteFile, "C:\\a");
  store_.SetVariable("NATIVE_LOGGING", "false", "test");
  log_.Log(steps_, reverse::kDeleteFile, "C:\\b");
  log_.LogRegistry(steps_, RegRoot::CurrentUser, "Software\\X", "v");
  log_.LogFolder(steps_, "C:\\New");
  log_.TakeBack();
  ASSERT_EQ(log_.Pending().size(), 1u);
  EXPECT_EQ(log_.Pending()[0].data[0], "C:\\a");
}

// The first flush had to create C:\Cache and returns it without a trailing separator. Lines end in
// CR LF. A data field is quoted when it holds a space or a comma, which is why the INI entry's
// comma text is written as one quoted field.
TEST_F(UninstallLogTest, FlushAppendsOneLinePerEntryToEachOfTheFourFiles) {
  steps_.SetTargetPlatform("x64");
  log_.Log(steps_, reverse::kDeleteFile, "C:\\Program Files\\App\\a.txt");
  steps_.SetTargetPlatform("Win32");
  log_.Log(steps_, reverse::kRemoveIniEntry, "C:\\App\\app.ini,Main,List,b");
  EXPECT_EQ(log_.Flush(kBase), "C:\\Cache");
  EXPECT_TRUE(log_.Pending().empty());
  log_.LogRegistry(steps_, RegRoot::CurrentUser, "Software\\Brelmont Test", "Value");
  EXPECT_EQ(log_.Flush(kBase), "");  // the folder is there now

  const std::string b = kBase;
  EXPECT_EQ(Read(b + ".native.elements.log"), "Delete File\r\nRemove INI Entry\r\nDelete Registry\r\n");
  EXPECT_EQ(Read(b + ".native.data.log"),
            "\"C:\\Program Files\\App\\a.txt\"\r\n"
            "\"C:\\App\\app.ini,Main,List,b\"\r\n"
            "-2147483647,\"Software\\Brelmont Test\",Value,\"Software\\Brelmont Test\"\r\n");
  EXPECT_EQ(Read(b + ".native.weight.log"), "1024\r\n10240\r\n1024\r\n");
  EXPECT_EQ(Read(b + ".native.bitness.log"), "x64\r\nWin32\r\nWin32\r\n");
}

// An empty flush touches nothing on disk, so there is no folder to report.
TEST_F(UninstallLogTest, FlushWithNothingPendingMakesNoFolderAndNoFiles) {
  EXPECT_EQ(log_.Flush(kBase), "");
  EXPECT_FALSE(machine_.Files().FolderExists("C:\\Cache"));
}

// After the round trip, the INI and environment entries come back as their lists, while the file
// path stays one field. Only the Sub level is listed here because the App folder existed (1 field,
// weight 1024).
TEST_F(UninstallLogTest, ReadUnwrapsOnlyTheKindsThatKeepAList) {
  log_.Log(steps_, reverse::kDeleteFile, "C:\\Program Files\\App\\a.txt");
  log_.Log(steps_, reverse::kRemoveIniEntry,
           text::ToCommaText({"C:\\Program Files\\App\\app.ini", "Main", "List", "a, b"}));
  log_.Log(steps_, reverse::kDeleteEnvironment, "-2147483647,Environment,PATH,;C:\\App,1,FALSE");
  machine_.Files().CreateFolderTree("C:\\Program Files\\App");
  log_.LogFolder(steps_, "C:\\Program Files\\App\\Sub");
  log_.Flush(kBase);
  std::vector<LogEntry> entries = log_.Read(kBase);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].data, std::vector<std::string>{"C:\\Program Files\\App\\a.txt"});
  EXPECT_EQ(entries[1].data, (std::vector<std::string>{"C:\\Program Files\\App\\app.ini", "Main", "List", "a, b"}));
  EXPECT_EQ(entries[2].data,
            (std::vector<std::string>{"-2147483647", "Environment", "PATH", ";C:\\App", "1", "FALSE"}));
  EXPECT_EQ(entries[3].data, std::vector<std::string>{"C:\\Program Files\\App\\Sub"});
  EXPECT_EQ(entries[3].weight, 1024u);
}

// One extra weight line puts the files out of step and Read throws; a missing bitness file throws
// as well.
TEST_F(UninstallLogTest, ReadRefusesAMissingFileAndFilesOutOfStep) {
  log_.Log(steps_, reverse::kDeleteFile, "C:\\a");
  log_.Flush(kBase);
  machine_.Files().AppendToFile(std::string(kBase) + ".native.weight.log", "512\r\n");
  EXPECT_THROW(log_.Read(kBase), EngineError);
  machine_.Files().RemoveFile(std::string(kBase) + ".native.bitness.log");
  EXPECT_THROW(log_.Read(kBase), EngineError);
}

// ALLUSERS "TRUE" makes BasePath ask the cache base for all users. A NATIVE_LOGGING base is taken
// only once all four of its files exist, and "FALSE" falls back to the cache folder.
TEST_F(UninstallLogTest, BasePathIsALogNamedByNativeLoggingElseTheEngineCacheFolder) {
  EXPECT_EQ(log_.BasePath(), kBase);
  store_.SetVariable("ALLUSERS", "TRUE", "test");
  log_.BasePath();
  EXPECT_TRUE(askedAllUsers_);

  // A base without all four files is not used.
  store_.SetVariable("NATIVE_LOGGING", "C:\\Other\\old", "test");
  for (const char* extension : {".native.elements.log", ".native.data.log", ".native.weight.log"})
    Put(std::string("C:\\Other\\old") + extension, "");
  EXPECT_EQ(log_.BasePath(), kBase);
  Put("C:\\Other\\old.native.bitness.log", "");
  EXPECT_EQ(log_.BasePath(), "C:\\Other\\old");
  store_.SetVariable("NATIVE_LOGGING", "FALSE", "test");
  EXPECT_EQ(log_.BasePath(), kBase);
}

// ENGINECACHE already ends in a separator; only the product code is appended.
TEST_F(UninstallLogTest, WithoutACacheBaseTheLogLiesInEngineCache) {
  UninstallLog plain(machine_, store_);
  store_.SetVariable("ENGINECACHE", "C:\\ProgramData\\{REV-1}\\", "test");
  EXPECT_EQ(plain.BasePath(), "C:\\ProgramData\\{REV-1}\\{PROD-1}");
}

// The registration's default value names the cache folder. Here a trailing separator on the folder
// makes no difference, and the revision code is compared without regard to case.
TEST_F(UninstallLogTest, InstalledNativelyNeedsTheLogAndARegistrationOfThisBuild) {
  const std::string key = std::string(kIdentCacheKey) + "{PROD-1}";
  auto registerCache = [&](RegRoot root, const std::string& folder) {
    machine_.Reg().CreateKey(root, key, RegView::Default);
    machine_.Reg().WriteValue(root, key, "", platform::RegValue::String(folder), RegView::Default);
  };
  registerCache(RegRoot::CurrentUser, "C:\\Cache\\{REV-1}\\");
  EXPECT_FALSE(log_.InstalledNatively());  // no log yet
  log_.Log(steps_, reverse::kDeleteFile, "C:\\a");
  log_.Flush(kBase);
  EXPECT_TRUE(log_.InstalledNatively());
  // The machine-wide registration is asked first: another build's cache there.
  registerCache(RegRoot::LocalMachine, "C:\\Cache\\{REV-0}");
  EXPECT_FALSE(log_.InstalledNatively());
  registerCache(RegRoot::LocalMachine, "C:\\Cache\\{rev-1}");
  EXPECT_TRUE(log_.InstalledNatively());
}

// The pending entry is flushed before the whole log is read, so three.txt is undone first.
// platforms is cleared after logging, so it holds only what the replay set: each entry runs under
// the platform it was logged with.
TEST_F(UninstallLogTest, ReplayRunsFromTheNewestEntryToTheOldestAcrossFlushes) {
  Created("C:\\App\\one.txt");
  steps_.SetTargetPlatform("x64");
  Created("C:\\App\\two.txt");
  log_.Flush(kBase);
  steps_.SetTargetPlatform("Win32");
  Created("C:\\App\\three.txt");  // still pending: the replay flushes it first
  steps_.platforms.clear();

  ASSERT_TRUE(log_.Replay(steps_, true));
  EXPECT_EQ(steps_.trace, (std::vector<std::string>{
                              "        <Delete File>",
                              "        < C:\\App\\three.txt >",
                              "          < C:\\App\\three.txt >",
                              "        </Delete File>",
                              "        <Delete File>",
                              "        < C:\\App\\two.txt >",
                              "          < C:\\App\\two.txt >",
                              "        </Delete File>",
                              "        <Delete File>",
                              "        < C:\\App\\one.txt >",
                              "          < C:\\App\\one.txt >",
                              "        </Delete File>",
                          }));
  EXPECT_EQ(steps_.platforms, (std::vector<std::string>{"Win32", "x64", "Win32", "Win32"}));
  EXPECT_FALSE(Exists("C:\\App\\one.txt") || Exists("C:\\App\\two.txt") || Exists("C:\\App\\three.txt"));
  // The log stays as it was.
  EXPECT_EQ(log_.Read(kBase).size(), 3u);
}

// A rollback uses a second double, watching, which records the progress maximum and
// NATIVE_PROGRESS at each step. The maximum is the pending weights, 1024 for the file plus 2048
// for the two-level folder, i.e. 3072. The folder, being newest, is reported first (2048), then
// the file (3072). Afterwards the run's maximum, platform and NATIVE_PROGRESS are back.
TEST_F(UninstallLogTest, ReplayRunsAgainstTheLogsWeightAndPutsTheRunsValuesBack) {
  steps_.SetProgressMaximum(5000000);
  steps_.SetTargetPlatform("ia64");
  Created("C:\\App\\one.txt");
  log_.LogFolder(steps_, "C:\\New\\Sub");
  struct Seen {
    uint64_t maximum;
    std::string progress;
  };
  std::vector<Seen> seen;
  class Watching : public testing::NativeStepsDouble {
   public:
    using NativeStepsDouble::NativeStepsDouble;
    std::vector<Seen>* seen = nullptr;
    bool Progress(std::string_view text, uint64_t weight) override {
      bool go = NativeStepsDouble::Progress(text, weight);
      seen->push_back({ProgressMaximum(), Store().Get("NATIVE_PROGRESS")});
      return go;
    }
  } watching(machine_, store_);
  watching.seen = &seen;
  watching.SetProgressMaximum(5000000);
  watching.SetTargetPlatform("ia64");

  ASSERT_TRUE(log_.Replay(watching, false));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].maximum, 1024u + 2048u);
  EXPECT_EQ(seen[0].progress, "2048");
  EXPECT_EQ(seen[1].progress, "3072");
  EXPECT_EQ(watching.ProgressMaximum(), 5000000u);
  EXPECT_EQ(watching.TargetPlatform(), "ia64");
  EXPECT_EQ(store_.Get("NATIVE_PROGRESS"), "77");
}

// A rollback ignores the stop request, undoes both files and returns true. An uninstall undoes
// only the newest entry, two.txt, and returns false. Clearing C:\Cache keeps a pass from reading
// files left by the one before.
TEST_F(UninstallLogTest, ARollbackAskedToStopStillReplaysEveryEntryAnUninstallStops) {
  for (bool uninstall : {false, true}) {
    SCOPED_TRACE(uninstall ? "uninstall" : "rollback");
    machine_.Files().DeleteTree("C:\\Cache", true);
    Created("C:\\App\\one.txt");
    Created("C:\\App\\two.txt");
    steps_.trace.clear();
    steps_.stopRequested = true;
    EXPECT_EQ(log_.Replay(steps_, uninstall), !uninstall);
    EXPECT_EQ(Exists("C:\\App\\one.txt"), uninstall);
    EXPECT_FALSE(Exists("C:\\App\\two.txt"));
    EXPECT_EQ(steps_.trace.back(), "        </Delete File>");
  }
}

// The folder entry is made while C:\Guarded is still missing; the folder is created only
// afterwards and access to it denied. Retry repeats the deletion and Abort ends the replay, so
// kept.txt, the older entry, survives. The prompt is the system error text, a blank line and the
// path.
TEST_F(UninstallLogTest, AnAbortInTheErrorPromptEndsTheReplay) {
  Created("C:\\App\\kept.txt");
  log_.LogFolder(steps_, "C:\\Guarded");
  machine_.Files().CreateFolder("C:\\Guarded");
  machine_.Faults().Add(sim::FaultRule::AccessDenied("C:\\Guarded"));
  steps_.answers = {ErrorAnswer::Retry, ErrorAnswer::Abort};

  EXPECT_FALSE(log_.Replay(steps_, false));
  ASSERT_EQ(steps_.prompts.size(), 2u);
  EXPECT_EQ(steps_.prompts[0].message, machine_.ErrorText(platform::kErrorAccessDenied) + "\r\n\r\nC:\\Guarded");
  EXPECT_TRUE(Exists("C:\\App\\kept.txt"));
  EXPECT_EQ(steps_.trace.back(), "        </Delete Folder>");
}

// The service entry is traced with its quoted data and counts its 5120 in progress, but the replay
// goes on to the older entry and still returns true.
TEST_F(UninstallLogTest, AKindThisEngineCannotReverseIsTracedAndPassed) {
  Created("C:\\App\\one.txt");
  log_.Log(steps_, reverse::kDeleteService, "Brelmont Service");
  ASSERT_TRUE(log_.Replay(steps_, true));
  EXPECT_EQ(steps_.trace[0], "        <Delete Service>");
  EXPECT_EQ(steps_.trace[1], "        < \"Brelmont Service\" >");
  EXPECT_EQ(steps_.trace[2], "        </Delete Service>");
  EXPECT_EQ(steps_.progress[0].weight, 5120u);
  EXPECT_FALSE(Exists("C:\\App\\one.txt"));
}

// With no files and nothing pending, Read throws before the run's progress maximum or
// NATIVE_PROGRESS are changed.
TEST_F(UninstallLogTest, AMissingLogFailsTheReplayAndLeavesTheRunAsItWas) {
  steps_.SetProgressMaximum(900);
  EXPECT_THROW(log_.Replay(steps_, true), EngineError);
  EXPECT_EQ(steps_.ProgressMaximum(), 900u);
  EXPECT_EQ(store_.Get("NATIVE_PROGRESS"), "77");
}

// When only the replay's own flush created C:\Cache, the folder is removed again. In the second
// half, the replay's flush appends three.txt to the existing log, which then keeps two entries.
TEST_F(UninstallLogTest, AFolderOnlyTheReplaysFlushMadeIsRemovedAgain) {
  Created("C:\\App\\one.txt");
  ASSERT_TRUE(log_.Replay(steps_, true));
  EXPECT_FALSE(machine_.Files().FolderExists("C:\\Cache"));

  // A log that was there before stays.
  Created("C:\\App\\two.txt");
  log_.Flush(kBase);
  Created("C:\\App\\three.txt");
  ASSERT_TRUE(log_.Replay(steps_, true));
  EXPECT_EQ(log_.Read(kBase).size(), 2u);
}

// A failed repair or upgrade takes back its own changes, not the installation an earlier
// run logged into the same files.
TEST_F(UninstallLogTest, ARollbackTakesBackOnlyThisRunsEntries) {
  Created("C:\\App\\installed.txt");
  log_.Flush(kBase);
  Created("C:\\App\\repair.txt");
  // A list entry is reversed from memory as it would be from the files.
  machine_.Files().SetProfileString("C:\\App\\app.ini", "S", "K", "a, b");
  log_.Log(steps_, reverse::kRemoveIniEntry, text::ToCommaText({"C:\\App\\app.ini", "S", "K", "b"}));
  ASSERT_TRUE(log_.Replay(steps_, false));
  EXPECT_EQ(machine_.Files().ProfileString("C:\\App\\app.ini", "S", "K", 100), "a");
  EXPECT_TRUE(Exists("C:\\App\\installed.txt"));
  EXPECT_FALSE(Exists("C:\\App\\repair.txt"));
  EXPECT_EQ(log_.Read(kBase).size(), 1u);
  EXPECT_TRUE(log_.Pending().empty());
}

}  // namespace
}  // namespace qv::engine
