#include "engine/payload_actions.h"

#include <gtest/gtest.h>

#include "engine/file_groups.h"
#include "engine/native_thread_test_support.h"
#include "engine/reverse_actions.h"
#include "engine/source_acquisition.h"
#include "services/registry_access.h"

namespace qv::engine {
namespace {

using platform::RegRoot;
using platform::sim::FaultOp;
using platform::sim::FaultRule;

constexpr const char* kSharedDlls = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";

TEST(FileGroups, WalkTheGroupOfAHeader) {
  const std::vector<std::string> table = {
      "H1", "NEWHEADER", "OFFLINE\\H1\\0\\a.txt", "",    "OFFLINE\\H1\\1\\b.txt", "docs",
      "H2", "NEWHEADER", "OFFLINE\\H2\\0\\H1",    "sub", "H3",                    "NEWHEADER"};
  struct Case {
    const char* header;
    std::vector<std::string> sources;
  };
  const Case cases[] = {
      {"H1", {"OFFLINE\\H1\\0\\a.txt", "OFFLINE\\H1\\1\\b.txt"}},
      // A file whose name looks like a header id does not start a group.
      {"H2", {"OFFLINE\\H2\\0\\H1"}},
      {"H3", {}},       // a group without files, last in the table
      {"MISSING", {}},  // nothing to install is not an error
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    std::vector<std::string> sources;
    for (const GroupFile& g : WalkFileGroup(table, c.header)) sources.push_back(g.source);
    EXPECT_EQ(sources, c.sources);
  }
  EXPECT_EQ(WalkFileGroup(table, "H1")[1].extra, "docs");
  EXPECT_TRUE(WalkFileGroup({"H1", "NEWHEADER"}, "H1").empty());
}

class PayloadActionsTest : public NativeThreadTest {
 protected:
  PayloadActionsTest() {
    f.store.SetVariable("DATADIR", "C:\\Setup\\data\\", "test");
    f.store.SetVariable("PRODUCTCODE", "{11111111-2222-3333-4444-555555555555}", "test");
    f.Machine().Files().CreateFolderTree("C:\\Setup\\data");
  }
  // The script's file group table: header H with these (source, extra) pairs.
  void Group(const std::vector<std::pair<std::string, std::string>>& files) {
    script::ScriptSections sections = f.script.Sections();
    sections.fileGroups = {"H", "NEWHEADER"};
    for (const auto& [source, extra] : files) {
      sections.fileGroups.push_back(source);
      sections.fileGroups.push_back(extra);
      PutFile("C:\\Setup\\data\\" + source, "payload of " + source);
    }
    f.script = script::Script(std::move(sections));
  }
  // Install Files into C:\App with the flags read-only, hidden, system, stop,
  // self-register, shared, permanent, skip-existing.
  NativeThread& InstallFiles(const std::string& flags = "--------") {
    Fields record = {"H", "C:\\App"};
    for (char c : flags) record.push_back(c == '-' ? "FALSE" : "TRUE");
    return Run("Install Files", record);
  }
  void ClearLog() {
    while (!log.Pending().empty()) log.TakeBack();
  }
  std::vector<std::string> LoggedKinds() {
    std::vector<std::string> kinds;
    for (const LogEntry& e : log.Pending()) kinds.push_back(e.kind + " " + (e.data.empty() ? "" : e.data[0]));
    return kinds;
  }
  void RemoveTree(const std::string& folder) {
    std::filesystem::remove_all(f.Machine().SimFiles().HostPath(folder));
  }
  std::string Text(RegRoot root, const std::string& key, const std::string& name) {
    std::string value = Value(root, key, name);
    if (!value.empty() && value.back() == '\0') value.pop_back();
    return value;
  }
  uint32_t Attributes(const std::string& path) {
    uint32_t a = 0;
    f.Machine().Files().Attributes(path, a);
    return a & 7;
  }
};

TEST_F(PayloadActionsTest, InstallFilesPutsEachFileInItsSubFolder) {
  Group({{"OFFLINE\\H\\0\\a.txt", ""}, {"OFFLINE\\H\\1\\b.txt", "docs\\more"}});
  EXPECT_EQ(InstallFiles().Result(), 1);
  EXPECT_EQ(ReadFile("C:\\App\\a.txt"), "payload of OFFLINE\\H\\0\\a.txt");
  EXPECT_EQ(ReadFile("C:\\App\\docs\\more\\b.txt"), "payload of OFFLINE\\H\\1\\b.txt");
  const std::vector<std::string> kinds = LoggedKinds();
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "Delete File C:\\App\\a.txt"), kinds.end());
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "Delete File C:\\App\\docs\\more\\b.txt"), kinds.end());
  EXPECT_NE(Trace().find("        < C:\\App\\docs\\more\\b.txt >"), std::string::npos);

  // The uninstall takes it all away again.
  EXPECT_EQ(Run("UNINSTALL", {}).Result(), 1);
  EXPECT_FALSE(f.Machine().Files().FileExists("C:\\App\\a.txt"));
  EXPECT_FALSE(f.Machine().Files().FolderExists("C:\\App"));
}

TEST_F(PayloadActionsTest, PerFileFlags) {
  struct Case {
    const char* name;
    const char* flags;  // read-only, hidden, system, stop, self-register, shared, permanent, skip-existing
    const char* before;  // content of C:\App\f.dll before, or nullptr
    int countBefore;     // SharedDlls count before (0: none)
    int result;
    const char* content;  // C:\App\f.dll afterwards
    uint32_t attributes;
    int countAfter;  // 0: none
    std::vector<std::string> logged;
  };
  const std::string payload = "payload of OFFLINE\\H\\0\\f.dll";
  const Case cases[] = {
      {"plain", "--------", nullptr, 0, 1, payload.c_str(), 0, 0, {"Delete File C:\\App\\f.dll"}},
      {"read-only and hidden (131)", "RH------", nullptr, 0, 1, payload.c_str(), 3, 0, {"Delete File C:\\App\\f.dll"}},
      {"system", "--S-----", nullptr, 0, 1, payload.c_str(), 4, 0, {"Delete File C:\\App\\f.dll"}},
      {"shared, new file", "-----S--", nullptr, 0, 1, payload.c_str(), 0, 1, {"Unshare File C:\\App\\f.dll"}},
      {"shared, existed without count", "-----S--", "old", 0, 1, payload.c_str(), 0, 2, {"Unshare File C:\\App\\f.dll"}},
      {"shared, count 3", "-----S--", "old", 3, 1, payload.c_str(), 0, 4, {"Unshare File C:\\App\\f.dll"}},
      {"permanent", "------P-", nullptr, 0, 1, payload.c_str(), 0, 0, {}},
      {"permanent and shared", "-----SP-", nullptr, 0, 1, payload.c_str(), 0, 1, {}},
      {"skip existing", "-------K", "old", 0, 1, "old", 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree("C:\\App");
    services::RegistryAccess reg(f.Machine().Reg(), f.run.registryView);
    reg.DeleteValue(RegRoot::LocalMachine, kSharedDlls, "C:\\App\\f.dll");
    if (c.before) {
      PutFile("C:\\App\\f.dll", c.before);
      SetAge("C:\\App\\f.dll", 10);
    }
    if (c.countBefore) reg.WriteDword(RegRoot::LocalMachine, kSharedDlls, "C:\\App\\f.dll", c.countBefore);
    f.store.SetVariable("NATIVE_OVERWRITE", "ALWAYS", "test");
    ClearLog();
    Group({{"OFFLINE\\H\\0\\f.dll", ""}});
    EXPECT_EQ(InstallFiles(c.flags).Result(), c.result);
    EXPECT_EQ(ReadFile("C:\\App\\f.dll"), c.content);
    EXPECT_EQ(Attributes("C:\\App\\f.dll"), c.attributes);
    uint32_t count = 0;
    reg.ReadDword(RegRoot::LocalMachine, kSharedDlls, "C:\\App\\f.dll", count);
    EXPECT_EQ(int(count), c.countAfter);
    std::vector<std::string> logged;
    for (const std::string& k : LoggedKinds())
      if (k.rfind("Delete Folder", 0) != 0) logged.push_back(k);
    EXPECT_EQ(logged, c.logged);
  }
}

TEST_F(PayloadActionsTest, AMissingSourceSkipsTheFileOrStopsTheCommand) {
  Group({{"OFFLINE\\H\\0\\a.txt", ""}, {"OFFLINE\\H\\0\\b.txt", ""}});
  f.Machine().Files().RemoveFile("C:\\Setup\\data\\OFFLINE\\H\\0\\a.txt");
  f.store.SetVariable("NATIVE_ERROR", "IGNORE", "test");
  EXPECT_EQ(InstallFiles().Result(), 1);
  EXPECT_FALSE(f.Machine().Files().FileExists("C:\\App\\a.txt"));
  EXPECT_TRUE(f.Machine().Files().FileExists("C:\\App\\b.txt"));
  for (const std::string& k : LoggedKinds()) EXPECT_NE(k, "Delete File C:\\App\\a.txt");

  // With the stop flag the first file that is not placed ends the command as failed.
  RemoveTree("C:\\App");
  EXPECT_EQ(InstallFiles("---T----").Result(), 0);
  EXPECT_FALSE(f.Machine().Files().FileExists("C:\\App\\b.txt"));
}

// Where the file system lets the engine copy small files several at once, their
// outcomes still come back in the group's order: the uninstall entries, a failure's
// question and what its answer does are those of one copy after the other.
TEST_F(PayloadActionsTest, CopiesMadeSeveralAtOnceKeepTheGroupsOrder) {
  f.Machine().SimFiles().SetParallelCopies(2);
  std::vector<std::pair<std::string, std::string>> group;
  for (int i = 0; i < 30; ++i)
    group.push_back({"OFFLINE\\H\\0\\f" + std::to_string(i) + ".txt", i % 2 ? "sub" : ""});
  Group(group);
  // One file too large for the helpers is copied alone, after those before it.
  PutFile("C:\\Setup\\data\\OFFLINE\\H\\0\\f10.txt", std::string((1 << 20) + 1, 'x'));
  auto target = [](int i) { return std::string("C:\\App\\") + (i % 2 ? "sub\\" : "") + "f" + std::to_string(i) + ".txt"; };

  struct Case {
    const char* nativeError;
    int result;
    bool f17Placed;
  };
  const Case cases[] = {{"IGNORE", 1, false}, {"RETRY", 1, true}, {"ABORT", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nativeError);
    RemoveTree("C:\\App");
    ClearLog();
    f.store.SetVariable("KORV_IsCancelled", "FALSE", "test");
    f.store.SetVariable("NATIVE_ERROR", c.nativeError, "test");
    // The progress copy and the plain copy after it fail; a retry gets through.
    f.Machine().Faults().Add(FaultRule::On(FaultOp::OpenWrite, target(17), platform::kErrorAccessDenied).Times(2));
    EXPECT_EQ(InstallFiles().Result(), c.result);
    EXPECT_EQ(f.Machine().Files().FileExists(target(17)), c.f17Placed);
    std::vector<std::string> expected;
    for (int i = 0; i < 30; ++i) {
      // What an aborted command did after the failing file is the rollback's (below).
      if ((i == 17 && !c.f17Placed) || (c.result == 0 && i > 17)) continue;
      EXPECT_EQ(ReadFile(target(i)), ReadFile("C:\\Setup\\data\\" + group[i].first)) << i;
      expected.push_back("Delete File " + target(i));
    }
    std::vector<std::string> logged;
    for (const std::string& k : LoggedKinds())
      if (k.rfind("Delete File", 0) == 0) logged.push_back(k);
    if (c.result == 1) {
      EXPECT_EQ(logged, expected);
    } else {
      // Copies started after the failing one (under way when the answer came) have their
      // entries too; the rollback takes back every one of them.
      ASSERT_GE(logged.size(), expected.size());
      EXPECT_EQ(std::vector<std::string>(logged.begin(), logged.begin() + expected.size()), expected);
      EXPECT_EQ(Run("ROLLBACK", {}).Result(), 1);
      EXPECT_FALSE(f.Machine().Files().FolderExists("C:\\App"));
    }
  }
}

TEST_F(PayloadActionsTest, SelfRegisteringFilesRegisterNowOrAtTheNextLogon) {
  const std::string regsvr32 = f.Machine().Os().SystemFolder() + "\\regsvr32.exe";
  // The action runs with redirection off: the system folder is the real one.
  {
    platform::sim::SimFileSystem& files = f.Machine().SimFiles();
    const bool was = files.SetRedirection(false);
    f.Machine().SimProcs().Install(regsvr32, {});
    files.SetRedirection(was);
  }
  Group({{"OFFLINE\\H\\0\\f.dll", ""}});
  EXPECT_EQ(InstallFiles("----R---").Result(), 1);
  auto starts = f.Machine().SimProcs().Starts();
  ASSERT_EQ(starts.size(), 1u) << Trace();
  EXPECT_EQ(starts[0].commandLine, "\"" + regsvr32 + "\" \"C:\\App\\f.dll\" /s");
  EXPECT_EQ(starts[0].folder, "C:\\App");
  EXPECT_EQ(LoggedKinds().back(), "Unregister File C:\\App\\f.dll");

  // Locked: the new file waits in the engine cache folder and registers once at the
  // next logon of the user (ALLUSERS not set).
  f.store.SetVariable("NATIVE_OVERWRITE", "ALWAYS", "test");
  SetAge("C:\\App\\f.dll", 10);
  f.Machine().Faults().Add(FaultRule::LockedFile("C:\\App\\f.dll*"));
  EXPECT_EQ(InstallFiles("----R---").Result(), 1);
  EXPECT_EQ(f.Machine().SimProcs().Starts().size(), 1u);
  EXPECT_TRUE(shared.rebootNeeded);
  EXPECT_EQ(ReadFile("C:\\Cache\\move.0"), "payload of OFFLINE\\H\\0\\f.dll");
  std::string names;
  services::RegistryAccess reg(f.Machine().Reg(), f.run.registryView);
  const std::string runOnce = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
  ASSERT_TRUE(reg.ListValues(RegRoot::CurrentUser, runOnce, names));
  const std::string name = names.substr(0, names.find_first_of("\r\n|,"));
  EXPECT_EQ(name.size(), 8u) << names;
  EXPECT_EQ(Text(RegRoot::CurrentUser, runOnce, name), "\"" + regsvr32 + "\" \"C:\\App\\f.dll\" /s");
}

TEST_F(PayloadActionsTest, InstallServicePlacesItsProgramAndCreatesTheService) {
  Group({{"OFFLINE\\H\\0\\svc.exe", ""}});
  const Fields record = {"H", "QvTest", "Quorvane Test", "A test service", "", "RpcSs[~]+NetGroup",
                         "C:\\Svc", "0", "FALSE", "1", "1", "", "", "-run"};
  EXPECT_EQ(Run("Install Service", record).Result(), 1);
  EXPECT_TRUE(f.Machine().Files().FileExists("C:\\Svc\\svc.exe"));
  EXPECT_EQ(Text(RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\QvTest", "ImagePath"),
            "\"C:\\Svc\\svc.exe\" -run");
  EXPECT_EQ(Text(RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\QvTest", "Description"),
            "A test service");
  EXPECT_EQ(LoggedKinds().back().substr(0, 14), "Delete Registr");
  EXPECT_EQ(Run("UNINSTALL", {}).Result(), 1);
  uint32_t state = 0;
  EXPECT_NE(f.Machine().Services().QueryState("QvTest", state), platform::kSuccess);
  EXPECT_FALSE(f.Machine().Files().FileExists("C:\\Svc\\svc.exe"));
}

TEST_F(PayloadActionsTest, InstallOdbcDriverRegistersTheDriverOnce) {
  Group({{"OFFLINE\\H\\0\\drv.dll", "drvsetup.dll"}, {"OFFLINE\\H\\0\\drvsetup.dll", ""}});
  const std::string key = "SOFTWARE\\ODBC\\ODBCINST.INI\\Test Driver";
  EXPECT_EQ(Run("Install ODBC Driver", {"H", "Test Driver", "C:\\Drv", "APILevel=1$NEWLINE$FileUsage=0"}).Result(), 1);
  EXPECT_EQ(Text(RegRoot::LocalMachine, key, "UsageCount"), "1");
  EXPECT_EQ(Text(RegRoot::LocalMachine, key, "Driver"), "C:\\Drv\\drv.dll");
  EXPECT_EQ(Text(RegRoot::LocalMachine, key, "Setup"), "C:\\Drv\\drvsetup.dll");
  EXPECT_EQ(Text(RegRoot::LocalMachine, key, "APILevel"), "1");
  EXPECT_EQ(Text(RegRoot::LocalMachine, "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers", "Test Driver"), "Installed");
  EXPECT_TRUE(f.Machine().Files().FileExists("C:\\Drv\\drvsetup.dll"));
  EXPECT_EQ(Run("UNINSTALL", {}).Result(), 1);
  EXPECT_EQ(Text(RegRoot::LocalMachine, key, "Driver"), "<none>");
  EXPECT_FALSE(f.Machine().Files().FileExists("C:\\Drv\\drv.dll"));
}

TEST_F(PayloadActionsTest, InstallAssemblyIntoTheFolderOrTheCache) {
  Group({{"OFFLINE\\H\\0\\Lib.dll", "Lib, Version=1.0.0.0"}});
  EXPECT_EQ(Run("Install Assembly", {"H", "C:\\Lib", "FALSE"}).Result(), 1);
  EXPECT_TRUE(f.Machine().Files().FileExists("C:\\Lib\\Lib.dll"));
  ClearLog();
  EXPECT_EQ(Run("Install Assembly", {"H", "C:\\Lib", "TRUE"}).Result(), 1);
  // Whatever the cache made of the file, a failing cache is silent and a working one is
  // logged with the assembly's name from the group.
  for (const LogEntry& e : log.Pending()) {
    if (e.kind == reverse::kRemoveAssembly.name) {
      EXPECT_EQ(e.data[0], "Lib, Version=1.0.0.0");
    }
  }
}

TEST_F(PayloadActionsTest, SourceAcquisition) {
  const std::string code = f.store.Get("PRODUCTCODE");
  // A first install, or a data folder with the marker: nothing to do.
  EXPECT_TRUE(AcquireSources(f.engine, f.run));
  f.store.SetVariable("MAINTENANCE", "TRUE", "test");
  PutFile("C:\\Setup\\data\\" + code, "");
  EXPECT_TRUE(AcquireSources(f.engine, f.run));
  f.Machine().Files().RemoveFile("C:\\Setup\\data\\" + code);

  // Silent: given up at once.
  f.run.silent = true;
  EXPECT_FALSE(AcquireSources(f.engine, f.run));
  EXPECT_EQ(f.store.Get("LASTERROR"), "Original setup sources required to complete operation, sources not found");

  // The user points at the folder whose data sub-folder holds the marker.
  f.run.silent = false;
  PutFile("C:\\Media\\data\\" + code, "");
  f.Machine().SimUi().Answer({.kind = platform::sim::UiKind::Prompt, .code = 1, .value = "C:\\Media", .match = {}});
  EXPECT_TRUE(AcquireSources(f.engine, f.run));
  EXPECT_EQ(f.store.Get("DATADIR"), "C:\\Media\\data\\");
}

}  // namespace
}  // namespace qv::engine
