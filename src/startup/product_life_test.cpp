// The life of an installed product on the simulated machine, with the real interpreter
// and subsystems: what the bootstrap finds (first install, maintenance, an upgrade with
// an old log, an instance started from its cache, a cache override, the media modes),
// what Apply Changes records and removes, the cache finished at the end of a run, and
// the resume entry of a restart.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/engine_error.h"
#include "common/text.h"
#include "engine/installation_record.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"
#include "script/interpreter.h"
#include "script/validator.h"
#include "script/variable_commands.h"
#include "services/engine_messages.h"
#include "services/startup_values.h"
#include "services/trace_log.h"
#include "startup/all_commands.h"
#include "support/inline_supervisor.h"
#include "support/run_wiring.h"
#include "support/script_builder.h"

namespace qv::startup {
namespace {

namespace profiles = platform::sim::profiles;
using platform::RegRoot;
using platform::RegValue;
using platform::RegView;
using testing::ScriptLine;

// The product code names the source marker in the media's data folder, the Ident.Cache key and the
// log files. Each revision code names the cache folder of its build, as kCacheA shows.
constexpr const char* kProduct = "{1A2B3C4D-2222-3333-4444-555555555555}";
constexpr const char* kRevisionA = "{AAAAAAAA-0000-0000-0000-00000000000A}";
constexpr const char* kRevisionB = "{BBBBBBBB-0000-0000-0000-00000000000B}";

// IfTrue opens a block that the script closes with an End line, as the lines in Product do.
ScriptLine Set(const std::string& name, const std::string& value) { return {"Set Variable", {name, value}}; }
ScriptLine IfTrue(const std::string& name) { return {"If", {name, "0", "TRUE", "FALSE"}}; }

// A native setup: one folder, a component of 1,000 bytes, a saved variable, a pinned
// shortcut; installs, or removes with REMOVE=TRUE (MODIFY as given).
script::ScriptSections Product(const std::string& revision, const std::string& version = "3.1",
                               std::vector<ScriptLine> probe = {}) {
  // EDITION carries the save marker in its name, so its value is stored with the installation; the
  // maintenance test later finds it in setup.dat.
  std::vector<ScriptLine> lines = {
      Set("NATIVE_ENGINE", "TRUE"),
      Set("DELAYUNTIL_APPLYCHANGES", "TRUE"),
      Set("REPORT", "FALSE"),
      {"Define Component", {"Docs", "TRUE", "The documents"}},
      Set(std::string("EDITION") + std::string(script::kSaveMarker) + "TRUE", "Pro"),
  };
  // Probe lines go after the defaults but before the REPORT check. They therefore run in every
  // kind of run, and a probe that ends with Terminate Install stops before any install or removal.
  lines.insert(lines.end(), probe.begin(), probe.end());
  // Removal and install both call Apply Changes with RESULT as the variable, but with the last two
  // arguments swapped. The X after the bar in the shortcut's last argument comes back in the pin
  // record written to setup.lnk.
  std::vector<ScriptLine> rest = {
      // A run that only looks.
      IfTrue("REPORT"),
      {"Terminate Install"},
      {"End"},
      IfTrue("REMOVE"),
      {"Apply Changes", {"", "RESULT", "FALSE", "TRUE"}},
      {"Terminate Install"},
      {"End"},
      {"Create Folder", {"C:\\App"}},
      {"Create Folder", {"C:\\Menu"}},
      {"Create Shortcut", {"C:\\App\\app.exe", "App", "C:\\Menu", "", "", "", "", "0", "1|X"}},
      {"Apply Changes", {"", "RESULT", "TRUE", "FALSE"}},
  };
  lines.insert(lines.end(), rest.begin(), rest.end());
  // The title "Example App" becomes the uninstall entry's key name and DisplayName, the third line
  // of instance.dat and the folder name in the install location.
  script::ScriptSections s = testing::BuildScript(lines, "Example App");
  s.productCode = kProduct;
  s.revisionCode = revision;
  s.details.version = version;
  s.details.publisher = "Brelmont";
  s.details.contact = "help@brelmont.example";
  // Pairs of name and byte count. Docs has 1000 bytes, so deselecting it after it is installed
  // gives a required space of -1000.
  s.componentSizes = {"KORV-PREDEF-COMPONENT", "500", "Docs", "1000"};
  return s;
}

// One simulated machine under a temporary root. Run may be called any number of times on the same
// machine, so files and registry persist from one run to the next while each run's variables start
// fresh.
class ProductMachine {
 public:
  // Lays out the media: the setup's three files, plus an empty file named after the product code
  // in the data folder, which is the source marker. The temp folder is created because each run's
  // support folder lies under it.
  explicit ProductMachine(platform::sim::OsProfile profile = profiles::Windows7Sp1())
      : machine_(root_.Path(), std::move(profile)) {
    auto& files = machine_.Files();
    files.CreateFolderTree("C:\\Setup\\data");
    for (const char* file : {"C:\\Setup\\setup.exe", "C:\\Setup\\setup.res", "C:\\Setup\\zel.lib"})
      files.WriteWholeFile(file, "the setup's own file");
    files.WriteWholeFile(std::string("C:\\Setup\\data\\") + kProduct, "");
    files.CreateFolderTree(machine_.Env().TempFolder());
  }

  platform::sim::SimPlatform& Machine() { return machine_; }

  // What a test reads back from one run, taken after the cache is finished.
  struct Outcome {
    std::map<std::string, std::string> vars;
    std::vector<std::string> loadedPins;
    std::vector<std::string> savedProperties;
    int64_t requiredSpace = 0;
    int exitCode = 0;
  };

  // One silent run of a setup (its executable at `exe`) with the real subsystems; the
  // cache is finished afterwards, as start-up does.
  Outcome Run(const script::ScriptSections& sections, const std::string& arguments = "",
              const std::string& exe = "C:\\Setup\\setup.exe") {
    // A fresh store, message set, trace and start-up values for each run, so nothing from a
    // previous run's interpreter state leaks in.
    script::VariableStore store;
    services::EngineMessages messages;
    services::TraceLog trace(machine_);
    services::StartupValues values;
    values.exePath = exe;
    // Keeps the trailing backslash: "C:\Setup\setup.exe" gives "C:\Setup\", and the data folder
    // becomes "C:\Setup\data\".
    values.exeFolder = exe.substr(0, exe.rfind('\\') + 1);
    values.exeBaseName = "setup";
    values.tempFolder = machine_.Env().TempFolder();
    values.supportFolder = values.tempFolder + "zel1\\";
    values.dataFolder = values.exeFolder + "data\\";
    // Every run is parsed as though started with the exe path in quotes, then /s, then the extra
    // arguments. Properties such as REMOVE=TRUE come from this parse.
    values.commandLine = services::ParseCommandLine("\"" + exe + "\" /s " + arguments);
    store.SetSilent(true);
    store.SetCommandLineProperties(values.commandLine.properties);
    script::Script script(sections);
    script::EngineContext engine{machine_, store, script, trace, messages, values};
    testing::RunWiring subsystems(engine);
    testing::InlineSupervisor workers(store);
    // Assigned after the wiring is built, so this inline supervisor is what the workers slot holds
    // while the interpreter runs.
    engine.slots.workers = &workers;
    script::Interpreter interpreter(engine, AllCommands());
    try {
      interpreter.Run();
    } catch (const ProcessExit& exit) {
      // On an early process exit the test fails. To explain why, the script is validated again
      // against a fresh store, and each failure is appended as its line number and message.
      script::VariableStore fresh;
      std::string why;
      for (const auto& f : script::ValidateScript(script, fresh, AllCommands(), false).failures)
        why += " [" + std::to_string(f.line) + "] " + f.message;
      ADD_FAILURE() << "the run ended the process with " << exit.ExitCode() << why;
    }
    // Runs even after a failed run, mirroring start-up; this is what hides the cache folder, as
    // the first test checks.
    subsystems.record.FinishCache(interpreter.State());
    Outcome out;
    for (const char* name : {"MAINTENANCE", "NEEDSUPGRADE", "RECOMMENDEDUPGRADE", "NATIVE_OLDLOG", "NEWINSTANCE",
                             "ENGINECACHE", "UNINSTALLLINK", "DATADIR", "TARGETDIR", "ALLUSERS", "EDITION", "RESULT",
                             "PRODUCTCODE", "REVISIONCODE", "LASTERROR", "OVERRIDECACHE", "PROBE"})
      out.vars[name] = store.Get(name);
    for (const services::PinRecord& pin : subsystems.changes.LoadedPinRecords()) out.loadedPins.push_back(pin.Line());
    out.savedProperties = subsystems.changes.SavedProperties();
    out.requiredSpace = subsystems.features.RequiredSpace();
    out.exitCode = interpreter.ExitCode();
    return out;
  }

  // Returns whatever ReadWholeFile left in an initially empty string; the result of the read is
  // not checked.
  std::string Read(const std::string& path) {
    std::string bytes;
    machine_.Files().ReadWholeFile(path, bytes);
    return bytes;
  }
  std::string Value(RegRoot root, const std::string& key, const std::string& name) {
    RegValue value;
    // A missing value or key shows as "(none)". A DWORD is shown as a decimal number, so
    // VersionMajor 3 reads as "3".
    if (machine_.Reg().ReadValue(root, key, name, value, RegView::Default) != platform::kSuccess) return "(none)";
    if (value.type == platform::regtype::kDword) return std::to_string(value.AsDword());
    return value.AsString();
  }

 private:
  // Declared before machine_, so it is constructed first; machine_'s constructor needs
  // root_.Path().
  platform::sim::testing::TempRoot root_;
  platform::sim::SimPlatform machine_;
};

// The cache of an all-users install on the default profile, with a trailing backslash. The
// uninstall entry is keyed by the script title, and the Ident.Cache key by the product code.
const std::string kCacheA = std::string("C:\\ProgramData\\") + kRevisionA + "\\";
const std::string kEntry = std::string(engine::kUninstallKey) + "Example App";
const std::string kIdent = std::string("SOFTWARE\\Brelmont\\Quorvane\\Ident.Cache\\") + kProduct;

TEST(ProductLife, AnInstallRecordsTheCacheFolderTheEntryAndTheRegistration) {
  ProductMachine m;
  const auto first = m.Run(Product(kRevisionA));
  EXPECT_EQ(first.vars.at("MAINTENANCE"), "FALSE");
  EXPECT_EQ(first.vars.at("ENGINECACHE"), kCacheA);
  EXPECT_EQ(first.vars.at("RESULT"), "COMPLETE");
  // What runs the setup again, its saved state and its log.
  auto& files = m.Machine().Files();
  // The cache holds the media's three files plus the saved data, properties and pin records.
  // instance.dat lists product code, revision code and title, each ended by CRLF.
  for (const char* file : {"setup.exe", "setup.res", "zel.lib", "setup.dat", "setup.par", "setup.lnk"})
    EXPECT_TRUE(files.FileExists(kCacheA + file)) << file;
  EXPECT_TRUE(files.FileExists(kCacheA + kProduct + ".native.elements.log"));
  EXPECT_EQ(m.Read(kCacheA + "instance.dat"), std::string(kProduct) + "\r\n" + kRevisionA + "\r\nExample App\r\n");
  EXPECT_EQ(m.Read(kCacheA + "setup.lnk"), "C:\\Menu\\App.lnk|X|C:\\App\\app.exe\r\n");
  uint32_t attributes = 0;
  // The trailing backslash is cut off because the attribute is read from the folder itself.
  files.Attributes(kCacheA.substr(0, kCacheA.size() - 1), attributes);
  EXPECT_TRUE(attributes & platform::attr::kHidden) << "the cache folder is hidden when the run ends";

  const RegRoot hklm = RegRoot::LocalMachine;
  const std::string exe = kCacheA + "setup.exe";
  // The UninstallString holds the same arguments the removal tests pass, so running it removes the
  // product without modifying.
  const std::vector<std::pair<std::string, std::string>> values = {
      {"DisplayIcon", exe},
      {"DisplayName", "Example App"},
      {"UninstallString", "\"" + exe + "\" REMOVE=TRUE MODIFY=FALSE"},
      {"ModifyPath", exe},
      {"Publisher", "Brelmont"},
      {"Contact", "help@brelmont.example"},
      {"DisplayVersion", "3.1"},
      {"VersionMajor", "3"},
      {"VersionMinor", "1"},
      {"InstallLocation", "C:\\Program Files (x86)\\Example App\\"},
  };
  for (const auto& [name, expected] : values) EXPECT_EQ(m.Value(hklm, kEntry, name), expected) << name;
  // A second entry, keyed by the product code, holds the bare cached exe as its UninstallString.
  // The Ident.Cache key's default value points at the cache folder.
  EXPECT_EQ(m.Value(hklm, std::string(engine::kUninstallKey) + kProduct, "UninstallString"), exe);
  EXPECT_EQ(m.Value(hklm, kIdent, ""), kCacheA);
  EXPECT_EQ(m.Value(hklm, kIdent, "VersionMajor"), "3");
}

TEST(ProductLife, TheShortcutsPinnedByAnInstallAreUnpinnedBeforeItsRemoval) {
  ProductMachine m;
  auto& files = m.Machine().Files();
  // The install pins App.lnk into the simulated shell's pinned Start menu folder. The removal must
  // take it away again, together with the shortcut itself.
  const std::string pinned = m.Machine().SimShellOps().PinnedStartMenuFolder() + "App.lnk";
  m.Run(Product(kRevisionA));
  EXPECT_TRUE(files.FileExists(pinned)) << "the pin pass after the install";
  m.Run(Product(kRevisionA), "REMOVE=TRUE MODIFY=FALSE");
  EXPECT_FALSE(files.FileExists(pinned)) << "the unpin pass over the installation's records";
  EXPECT_FALSE(files.FileExists("C:\\Menu\\App.lnk"));
}

TEST(ProductLife, ASilentMaintenanceInstallWithoutItsSourcesIsCancelled) {
  ProductMachine m;
  m.Run(Product(kRevisionA));
  // The media are gone: no source marker in the data folder.
  m.Machine().Files().RemoveFile(std::string("C:\\Setup\\data\\") + kProduct);
  const auto again = m.Run(Product(kRevisionA));
  EXPECT_EQ(again.vars.at("MAINTENANCE"), "TRUE");
  EXPECT_EQ(again.vars.at("RESULT"), "CANCEL");
  EXPECT_EQ(again.vars.at("LASTERROR"), "Original setup sources required to complete operation, sources not found");
  // The simulated UI log stays empty; the cancel comes only through RESULT and LASTERROR.
  EXPECT_TRUE(m.Machine().SimUi().Log().empty()) << "a silent run asks nothing";
  // A removal needs no sources.
  EXPECT_EQ(m.Run(Product(kRevisionA), "REMOVE=TRUE MODIFY=FALSE").vars.at("RESULT"), "COMPLETE");
}

TEST(ProductLife, AnAdministratorsInstallationForHimselfAloneIsFoundAgain) {
  ProductMachine m;
  // The probe makes the install per-user. Its cache then lies under the user's Local AppData and
  // its Ident.Cache key under CurrentUser.
  m.Run(Product(kRevisionA, "3.1", {Set("ALLUSERS", "FALSE")}));
  const std::string perUser = std::string("C:\\Users\\User\\AppData\\Local\\") + kRevisionA + "\\";
  EXPECT_TRUE(m.Machine().Files().FileExists(perUser + "setup.exe"));
  EXPECT_EQ(m.Value(RegRoot::CurrentUser, kIdent, ""), perUser);
  // This run sets no ALLUSERS, yet it finds the per-user installation and adopts its scope and
  // cache.
  const auto again = m.Run(Product(kRevisionA), "REPORT=TRUE");
  EXPECT_EQ(again.vars.at("MAINTENANCE"), "TRUE");
  EXPECT_EQ(again.vars.at("ALLUSERS"), "FALSE");
  EXPECT_EQ(again.vars.at("ENGINECACHE"), perUser);
  EXPECT_EQ(m.Run(Product(kRevisionA), "REMOVE=TRUE MODIFY=FALSE").vars.at("RESULT"), "COMPLETE");
  EXPECT_FALSE(m.Machine().Files().FileExists(perUser + "setup.exe"));
  EXPECT_FALSE(m.Machine().Reg().KeyExists(RegRoot::CurrentUser, kIdent, RegView::Default));
}

TEST(ProductLife, VersionNumbersForTheEntry) {
  const struct {
    const char* version;
    uint32_t major, minor;
  } cases[] = {{"3.1", 3, 1}, {"7", 7, 0}, {"2.4.1.0", 2, 4}, {"", 0, 0}, {"x.5", 0, 5}};
  for (const auto& c : cases) {
    uint32_t major = 99, minor = 99;
    engine::VersionNumbers(c.version, major, minor);
    EXPECT_EQ(major, c.major) << c.version;
    EXPECT_EQ(minor, c.minor) << c.version;
  }
}

TEST(ProductLife, MaintenanceLoadsTheSavedChoicesPinsAndProperties) {
  ProductMachine m;
  // The first run installs with Docs selected, so the saved data records it as installed.
  m.Run(Product(kRevisionA, "3.1", {{"Set Component State", {"Docs", "TRUE"}}}));
  // The user then deselects the installed component: the space figure goes negative.
  const auto again = m.Run(Product(kRevisionA, "3.1",
                                   {IfTrue("MAINTENANCE"),
                                    {"Set Component State", {"Docs", "FALSE"}},
                                    {"Set Variable", {"EDITION", "Basic"}},
                                    {"Terminate Install"},
                                    {"End"}}));
  EXPECT_EQ(again.vars.at("MAINTENANCE"), "TRUE");
  EXPECT_EQ(again.vars.at("NEEDSUPGRADE"), "FALSE");
  EXPECT_EQ(again.vars.at("NEWINSTANCE"), "TRUE") << "started from the media, not from its cache";
  // Docs was installed with 1000 bytes and is now deselected, so the figure is 0 minus 1000.
  EXPECT_EQ(again.requiredSpace, -1000);
  EXPECT_EQ(again.loadedPins, (std::vector<std::string>{"C:\\Menu\\App.lnk|X|C:\\App\\app.exe"}));
  // The run did not install: its saved data is refreshed with the variable's new value,
  // the component sections kept as they were.
  const std::string dat = m.Read(kCacheA + "setup.dat");
  EXPECT_NE(dat.find("EDITION\r\nBasic\r\n"), std::string::npos) << dat;
  // rfind with position 0 is a starts-with check: the component section must lead the file
  // unchanged.
  EXPECT_EQ(dat.rfind("KORV-PREDEF-COMPONENT\r\nDocs\r\n$\r\nTRUE\r\nTRUE\r\n$\r\n", 0), 0u) << dat;

  // The cached setup knows its instance from instance.dat.
  const auto cached = m.Run(Product("{CCCCCCCC-0000-0000-0000-00000000000C}"), "", kCacheA + "setup.exe");
  EXPECT_EQ(cached.vars.at("REVISIONCODE"), kRevisionA);
  EXPECT_EQ(cached.vars.at("MAINTENANCE"), "TRUE");
  EXPECT_EQ(cached.vars.at("NEWINSTANCE"), "FALSE");
}

TEST(ProductLife, RemovalTakesTheRecordAwayAndKeepsTheLogs) {
  const struct {
    const char* arguments;
    bool folderKept;
  } cases[] = {{"REMOVE=TRUE MODIFY=FALSE", false}, {"REMOVE=TRUE", true}, {"REMOVE=TRUE MODIFY=FALSE SAVEDATA=TRUE", true}};
  for (const auto& c : cases) {
    ProductMachine m;
    m.Run(Product(kRevisionA));
    const auto removed = m.Run(Product(kRevisionA), c.arguments);
    EXPECT_EQ(removed.vars.at("RESULT"), "COMPLETE") << c.arguments;
    auto& files = m.Machine().Files();
    EXPECT_FALSE(files.FolderExists("C:\\App")) << c.arguments;
    EXPECT_EQ(files.FileExists(kCacheA + "setup.exe"), c.folderKept) << c.arguments;
    EXPECT_TRUE(files.FileExists(kCacheA + kProduct + ".native.data.log")) << c.arguments;
    EXPECT_FALSE(m.Machine().Reg().KeyExists(RegRoot::LocalMachine, kEntry, RegView::Default)) << c.arguments;
    EXPECT_FALSE(m.Machine().Reg().KeyExists(RegRoot::LocalMachine, kIdent, RegView::Default)) << c.arguments;
    EXPECT_FALSE(m.Machine().Reg().KeyExists(RegRoot::LocalMachine, "SOFTWARE\\Brelmont", RegView::Default));
    // After the removal, a looking run sees no installed product.
    EXPECT_EQ(m.Run(Product(kRevisionA), "REPORT=TRUE").vars.at("MAINTENANCE"), "FALSE") << c.arguments;
  }
}

TEST(ProductLife, ACacheFolderInUseIsMovedAsideAndGoesAtTheRestart) {
  ProductMachine m;
  m.Run(Product(kRevisionA));
  // The removal runs from the cache: its own program cannot be deleted while it runs.
  m.Machine().Faults().Add(platform::sim::FaultRule::On(platform::sim::FaultOp::RemoveFile, kCacheA + "setup.exe",
                                                         platform::kErrorAccessDenied));
  m.Run(Product(kRevisionA), "REMOVE=TRUE MODIFY=FALSE", kCacheA + "setup.exe");
  m.Machine().Faults().Clear();
  auto& files = m.Machine().Files();
  EXPECT_TRUE(files.FileExists("C:\\ProgramData\\~0\\setup.exe"));
  EXPECT_TRUE(files.FileExists(kCacheA + kProduct + ".native.data.log")) << "the logs are written back";
  std::vector<platform::PendingFileOperation> pending;
  m.Machine().Reboot().PendingOperations(pending);
  // The moved folder is queued for deletion at restart, and its files come before the folder that
  // holds them.
  const std::vector<platform::PendingFileOperation> expected = {
      {"C:\\ProgramData\\~0\\setup.exe", "", false},
      {"C:\\ProgramData\\~0\\zel.lib", "", false},
      {"C:\\ProgramData\\~0", "", false}};
  EXPECT_EQ(pending, expected);
  m.Machine().SimReboot().RestartMachine();
  EXPECT_FALSE(files.FolderExists("C:\\ProgramData\\~0"));
}

TEST(ProductLife, ANewerBuildFindsTheOldLogAndTakesTheOldVersionAwayThroughIt) {
  ProductMachine m;
  m.Run(Product(kRevisionA));
  // When an upgrade is recommended, NATIVE_LOGGING is pointed at the old build's log path. Apply
  // Changes then runs in the removal order into OLD, and the variable is cleared before the
  // script's own install Apply Changes.
  const std::vector<ScriptLine> upgrade = {
      IfTrue("RECOMMENDEDUPGRADE"),
      Set("NATIVE_LOGGING", "$NATIVE_OLDLOG$"),
      {"Apply Changes", {"", "OLD", "FALSE", "TRUE"}},
      Set("NATIVE_LOGGING", ""),
      {"End"}};
  const auto newer = m.Run(Product(kRevisionB, "4.0", upgrade));
  EXPECT_EQ(newer.vars.at("MAINTENANCE"), "FALSE");
  EXPECT_EQ(newer.vars.at("RECOMMENDEDUPGRADE"), "TRUE");
  // The old log is given as the cache folder plus the product code, with no extension.
  EXPECT_EQ(newer.vars.at("NATIVE_OLDLOG"), kCacheA + kProduct);
  EXPECT_EQ(newer.vars.at("RESULT"), "COMPLETE");
  auto& files = m.Machine().Files();
  EXPECT_FALSE(files.FolderExists(kCacheA)) << "the old build's folder goes with its log";
  const std::string cacheB = std::string("C:\\ProgramData\\") + kRevisionB + "\\";
  EXPECT_TRUE(files.FileExists(cacheB + "setup.exe"));
  EXPECT_EQ(m.Value(RegRoot::LocalMachine, kEntry, "DisplayVersion"), "4.0");
  EXPECT_EQ(m.Value(RegRoot::LocalMachine, kIdent, ""), cacheB);
  // The old build's pins were loaded for the unpin pass.
  EXPECT_EQ(newer.loadedPins, (std::vector<std::string>{"C:\\Menu\\App.lnk|X|C:\\App\\app.exe"}));
}

TEST(ProductLife, ARemovedInstallationsLogIsNotReplayedAgain) {
  ProductMachine m;
  // Logs survive removal, so every later install writes into a cache folder that already holds the
  // earlier logs.
  for (int round = 0; round < 2; ++round) {
    m.Run(Product(kRevisionA));
    m.Run(Product(kRevisionA), "REMOVE=TRUE MODIFY=FALSE");
  }
  m.Run(Product(kRevisionA));
  // One install's entries: the folder, the shortcut's folder and file.
  const std::string elements = m.Read(kCacheA + kProduct + ".native.elements.log");
  // Three lines means only the last install's entries are there; replayed or appended entries from
  // the earlier rounds would make the count larger.
  EXPECT_EQ(text::SplitLines(elements).size(), 3u) << elements;
}

TEST(ProductLife, TheBootstrapOnEachKindOfMachine) {
  const struct {
    const char* what;
    platform::sim::OsProfile profile;
    const char* allUsers;
    const char* cache;
    const char* target;
  } cases[] = {
      {"administrator", profiles::Windows7Sp1(), "TRUE", "C:\\ProgramData\\", "C:\\Program Files (x86)\\Example App\\"},
      {"standard user", profiles::Windows7Sp1(platform::sim::Bits::k64, platform::sim::Account::kStandardUser),
       "FALSE", "C:\\Users\\User\\AppData\\Local\\", "C:\\Users\\User\\Example App\\"},
      {"Windows 98", profiles::Windows98(), "FALSE", "C:\\Program Files\\Common Files\\",
       "C:\\Program Files\\Example App\\"},
  };
  for (const auto& c : cases) {
    ProductMachine m(c.profile);
    // A looking run on a clean machine: no maintenance, no upgrade and no new instance.
    // UNINSTALLLINK is always the cache folder plus setup.exe.
    const auto run = m.Run(Product(kRevisionA), "REPORT=TRUE");
    EXPECT_EQ(run.vars.at("ALLUSERS"), c.allUsers) << c.what;
    EXPECT_EQ(run.vars.at("ENGINECACHE"), std::string(c.cache) + kRevisionA + "\\") << c.what;
    EXPECT_EQ(run.vars.at("UNINSTALLLINK"), std::string(c.cache) + kRevisionA + "\\setup.exe") << c.what;
    EXPECT_EQ(run.vars.at("MAINTENANCE"), "FALSE") << c.what;
    EXPECT_EQ(run.vars.at("RECOMMENDEDUPGRADE"), "FALSE") << c.what;
    EXPECT_EQ(run.vars.at("NEWINSTANCE"), "FALSE") << c.what;
  }
}

TEST(ProductLife, MediaModesAndTheCacheOverride) {
  ProductMachine m;
  auto web = Product(kRevisionA);
  web.mediaMode = 2;
  // With media mode 2, DATADIR is the cache folder rather than the data folder beside the exe.
  EXPECT_EQ(m.Run(web, "REPORT=TRUE").vars.at("DATADIR"), kCacheA);
  // The override has no trailing backslash; the run adds one, then appends the revision folder.
  const auto overridden = m.Run(Product(kRevisionA), "OVERRIDECACHE=C:\\Elsewhere\\Cache");
  EXPECT_EQ(overridden.vars.at("ENGINECACHE"), std::string("C:\\Elsewhere\\Cache\\") + kRevisionA + "\\");
  EXPECT_TRUE(m.Machine().Files().FileExists(std::string("C:\\Elsewhere\\Cache\\") + kRevisionA + "\\setup.exe"));
  // Media mode 3 finds the engine of the installed product through its entry.
  auto patch = Product(kRevisionB);
  patch.mediaMode = 3;
  // This run uses another revision, yet in media mode 3 it reports the cache of the revision A
  // install made under the overridden folder.
  const auto third = m.Run(patch, "REPORT=TRUE");
  EXPECT_EQ(third.vars.at("UNINSTALLLINK"), std::string("C:\\Elsewhere\\Cache\\") + kRevisionA + "\\setup.exe");
  EXPECT_EQ(third.vars.at("ENGINECACHE"), std::string("C:\\Elsewhere\\Cache\\") + kRevisionA + "\\");
}

TEST(ProductLife, RebootAndResumeRegistersTheSetupUntilItsNextStart) {
  ProductMachine m;
  // The probe comes before any Create Folder line, so the run stops at the restart without
  // installing.
  auto sections = Product(kRevisionA, "3.1", {{"Reboot and Resume"}});
  m.Run(sections, "EXTRA=1");
  const std::string runOnce = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce\\";
  // The RunOnce value reruns the same exe silently with the original extra arguments.
  EXPECT_EQ(m.Value(RegRoot::LocalMachine, runOnce, "1A2B3C4D"), "C:\\Setup\\setup.exe /s EXTRA=1");
  EXPECT_EQ(m.Machine().SimReboot().RestartRequests(), 1u);
  EXPECT_FALSE(m.Machine().Files().FolderExists("C:\\App")) << "the run ended at the restart";
  // The next start of the setup deletes the RunOnce value even in a looking run.
  m.Run(Product(kRevisionA), "REPORT=TRUE");
  EXPECT_EQ(m.Value(RegRoot::LocalMachine, runOnce, "1A2B3C4D"), "(none)");
}

}  // namespace
}  // namespace qv::startup
