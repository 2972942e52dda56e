// The whole life of a product on a real system: the photo-viewer example, built with the
// builder, installed through its wizard from the keyboard and again silently with
// properties, started again as the installed-programs list starts it (maintenance with
// the saved choices), modified, repaired, removed, and upgraded by a newer build that
// takes the old one away through its uninstall log. After each removal the machine is as
// before the first install, but for the uninstall logs, which the engine keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include "common/text.h"
#include "e2e/wine_harness.h"

namespace qv::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kWait = 120;
constexpr const char* kProductCode = "{6B1E2F3A-4C5D-4E6F-8A7B-9C0D1E2F3A4B}";
constexpr const char* kTitle = "Brelmont Photo Viewer";
const std::string kUninstallKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::string kPages = "^Brelmont Photo Viewer Setup";
// A 32-bit product's folder on 64-bit Windows (the prefix is given the x86 folder values
// Windows has, whichever test runs first).
const std::string kTarget = "C:\\Program Files (x86)\\Brelmont\\Photo Viewer\\";

ProcessResult Reg(const std::vector<std::string>& args) {
  return Wine::Get().Run(Wine::Get().HostPath("C:\\windows\\system32\\reg.exe"), args);
}

// A value as reg.exe shows it ("REG_SZ    text"), or empty.
// The default value is "" and shows as "(Default)".
std::string Value(const std::string& key, const std::string& name, const char* view = "/reg:64") {
  const std::vector<std::string> query =
      name.empty() ? std::vector<std::string>{"query", key, "/ve", view} : std::vector<std::string>{"query", key, "/v", name, view};
  ProcessResult r = Reg(query);
  // reg.exe says 1 for a value that is not there; anything else (a run cut short on a
  // busy machine) is asked again.
  for (int again = 0; again < 2 && r.exitCode != 0 && r.exitCode != 1; ++again) r = Reg(query);
  if (r.exitCode != 0) return {};
  const std::string shown = name.empty() ? "(Default)" : name;
  const size_t at = r.output.find("    " + shown + "    ");
  if (at == std::string::npos) return {};
  std::string line = r.output.substr(at + 8 + shown.size());
  return line.substr(0, line.find_first_of("\r\n"));
}

// The lines of a text file (CR LF).
std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  for (const std::string& line : text::SplitLines(ReadHostFile(path)))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

class ProductLifeE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    Wine& wine = Wine::Get();
    ASSERT_EQ(wine.Ensure32BitFolderValues(), "");
    media_ = wine.HostPath("C:\\qv-life\\media");
    fs::remove_all(wine.HostPath("C:\\qv-life"));
    fs::create_directories(media_);
    Build(std::string(QV_SOURCE_DIR) + "/examples/photo-viewer", media_ + "/setup");
  }

  // Builds the example with a probe: REPORT=TRUE on a silent command line makes the setup
  // write what its run found and stop before it changes anything.
  void Build(const std::string& example, const std::string& out, const std::string& version = "") {
    const std::string copy = scratch_ / ("source" + version);
    fs::copy(example, copy, fs::copy_options::recursive);
    std::string source = ReadHostFile(copy + "/setup.qvs");
    const std::string probe =
        "Set Variable REPORT FALSE\n"
        "If REPORT equals TRUE\n"
        "  Get Component State Samples PROBE_SAMPLES\n"
        "  Write to Text File C:\\qv-life\\report.txt \"maintenance=$MAINTENANCE$ samples=$PROBE_SAMPLES$ "
        "edition=$EDITION$ target=$TARGETDIR$ upgrade=$RECOMMENDEDUPGRADE$ oldlog=$NATIVE_OLDLOG$\" FALSE\n"
        "  Terminate Install\n"
        "End\n";
    const std::string before = "If MAINTENANCE equals TRUE\n  GoTo Label Maintenance";
    ASSERT_NE(source.find(before), std::string::npos);
    source.insert(source.find(before), probe);
    if (!version.empty()) source = std::regex_replace(source, std::regex("Version 2\\.4\\.1\\.0"), "Version " + version);
    WriteHostFile(copy + "/setup.qvs", source);
    ProcessResult built = RunProcess({HostBin() + "/qvbuild", "build", copy + "/setup.qvs", "--engine",
                                      Win64Bin() + "/quorvane.exe", "--zel", Win64Bin() + "/zel.lib", "--out", out},
                                     scratch_.Path(), 60);
    ASSERT_EQ(built.exitCode, 0) << built.output;
  }

  static int64_t Run(const std::string& exe, const std::vector<std::string>& args) {
    ProcessResult run;
    const int64_t code = Wine::Get().RunForExitCode(exe, args, run, kWait);
    EXPECT_FALSE(run.timedOut) << run.output;
    return code;
  }
  // The cached setup, started as the installed-programs list starts it.
  static std::string UninstallString() { return Value(kUninstallKey + kTitle, "UninstallString"); }
  static std::string CachedSetup() {
    std::string command = UninstallString();
    std::smatch m;
    if (!std::regex_search(command, m, std::regex("REG_SZ    \"([^\"]+)\" REMOVE=TRUE MODIFY=FALSE"))) return {};
    return Wine::Get().HostPath(m[1].str());
  }
  // What the probe of a run found.
  static std::string Report(const std::string& exe) {
    const std::string file = Wine::Get().HostPath("C:\\qv-life\\report.txt");
    fs::remove(file);
    EXPECT_EQ(Run(exe, {"/s", "REPORT=TRUE"}), 0);
    return HostExists(file) ? ReadHostFile(file) : std::string("(no report)");
  }
  // A restart as wine makes it: a new session carries out the operations scheduled for
  // the next start.
  static void Restart() { Wine::Get().Restart(); }

  // What the product may touch: the program folders, the shared application data, the
  // user's profile (without its temporary files), and the software and class keys in
  // both views.
  std::string Snapshot() {
    Wine& wine = Wine::Get();
    std::string all;
    std::vector<std::string> roots = {"C:\\Program Files", "C:\\Program Files (x86)", "C:\\ProgramData",
                                      "C:\\users"};
    for (const std::string& root : roots) {
      const fs::path host = wine.HostPath(root);
      std::error_code ignored;
      for (auto it = fs::recursive_directory_iterator(host, fs::directory_options::skip_permission_denied, ignored);
           it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        const std::string path = it->path().string();
        if (path.find("/Temp") != std::string::npos || path.find("/INetCache") != std::string::npos) continue;
        // The uninstall logs stay on purpose, and the folders that hold them.
        if (path.find(".native.") != std::string::npos) continue;
        if (it->is_directory() && fs::exists(it->path() / (std::string(kProductCode) + ".native.data.log"))) continue;
        all += path + (it->is_directory() ? "/" : " " + std::to_string(it->file_size())) + "\n";
      }
    }
    for (const char* view : {"/reg:32", "/reg:64"})
      for (const char* key : {"HKLM\\Software", "HKCU\\Software"}) {
        const std::string out = Reg({"query", key, "/s", view}).output;
        // Wine keeps its own state there (its desktop menu entries among it), and the
        // shell its recent lists, which change with every program started; every setup
        // program marks itself a host application (whatever it installs).
        bool skip = false;
        for (const std::string& line : text::SplitLines(out)) {
          if (line.rfind("HKEY_", 0) == 0)
            skip = line.find("\\Wine") != std::string::npos || line.find("Explorer\\") != std::string::npos ||
                   line.ends_with("\\Applications\\setup.exe");
          if (!skip) all += line + "\n";
        }
      }
    return all;
  }
  static std::string Difference(const std::string& a, const std::string& b) {
    std::vector<std::string> la = text::SplitLines(a), lb = text::SplitLines(b);
    std::multiset<std::string> sa(la.begin(), la.end()), sb(lb.begin(), lb.end());
    std::string out;
    for (const auto& l : sa)
      if (!sb.count(l)) out += "- " + l + "\n";
    for (const auto& l : sb)
      if (!sa.count(l)) out += "+ " + l + "\n";
    return out;
  }

  // Clicks through the wizard's pages with the keyboard, one key a page (a button's
  // mnemonic): each page is a window of its own.
  static ::testing::AssertionResult ThroughWizard(const std::vector<std::string>& keys) {
    std::string previous;
    for (size_t page = 0; page < keys.size(); ++page) {
      std::string window;
      for (int tries = 0; tries < kWait * 5 && (window.empty() || window == previous); ++tries) {
        window = WaitUntilAlone(kPages, kPages, 1);
        if (window == previous) window.clear();
      }
      if (window.empty()) return ::testing::AssertionFailure() << "page " << page + 1 << " never came";
      PressKey(window, keys[page]);
      previous = window;
    }
    return ::testing::AssertionSuccess();
  }

  std::string media_;
  ScratchFolder scratch_;
};

TEST_F(ProductLifeE2E, InstallMaintainRemoveAndUpgrade) {
  Wine& wine = Wine::Get();
  const std::string setup = media_ + "/setup.exe";
  const std::string target = wine.HostPath(kTarget);
  const std::string before = Snapshot();

  // Through the wizard: welcome, licence, folder, components, ready, finish.
  Process wizard = wine.Start(setup, {});
  ASSERT_TRUE(ThroughWizard({"alt+n", "alt+n", "alt+n", "alt+n", "alt+i", "alt+f"}));
  ProcessResult wizardRun = wizard.Wait(kWait);
  ASSERT_FALSE(wizardRun.timedOut);
  EXPECT_EQ(wizardRun.exitCode, 0) << wizardRun.output;
  EXPECT_TRUE(HostExists(target + "PhotoViewer.hta"));
  EXPECT_TRUE(HostExists(target + "readme.txt"));
  EXPECT_FALSE(HostExists(target + "Samples")) << "the samples are not chosen by default";

  // The installed-programs entry and the cache registration.
  const std::string cached = CachedSetup();
  ASSERT_FALSE(cached.empty()) << UninstallString();
  const std::string cache = fs::path(cached).parent_path().string() + "/";
  const std::string cacheWindows = Value("HKLM\\Software\\Brelmont\\Quorvane\\Ident.Cache\\" + std::string(kProductCode), "");
  EXPECT_EQ(cacheWindows.rfind("REG_SZ    C:\\ProgramData\\{", 0), 0u) << cacheWindows;
  const std::string entry = kUninstallKey + kTitle;
  EXPECT_EQ(Value(entry, "DisplayName"), std::string("REG_SZ    ") + kTitle);
  EXPECT_EQ(Value(entry, "DisplayVersion"), "REG_SZ    2.4.1.0");
  EXPECT_EQ(Value(entry, "VersionMajor"), "REG_DWORD    0x2");
  EXPECT_EQ(Value(entry, "VersionMinor"), "REG_DWORD    0x4");
  EXPECT_EQ(Value(entry, "Publisher"), "REG_SZ    Brelmont");
  EXPECT_EQ(Value(entry, "Contact"), "REG_SZ    support@brelmont.example");
  EXPECT_EQ(Value(entry, "HelpLink"), "REG_SZ    https://brelmont.example/photo-viewer/help");
  EXPECT_EQ(Value(entry, "URLUpdateInfo"), "REG_SZ    https://brelmont.example/photo-viewer/updates");
  EXPECT_EQ(Value(entry, "Comments"), "REG_SZ    Views, sorts and shares photo albums");
  EXPECT_EQ(Value(entry, "InstallLocation"), "REG_SZ    " + kTarget);
  ASSERT_GT(cacheWindows.size(), 10u);
  const std::string cacheFolder = cacheWindows.substr(10);
  EXPECT_EQ(Value(entry, "DisplayIcon"), "REG_SZ    " + cacheFolder + "setup.exe");
  EXPECT_EQ(Value(entry, "ModifyPath"), "REG_SZ    " + cacheFolder + "setup.exe");
  EXPECT_EQ(Value(kUninstallKey + kProductCode, "UninstallString"), "REG_SZ    " + cacheFolder + "setup.exe");
  // The cache folder holds what runs the setup again, its saved state and the log.
  for (const char* file : {"setup.exe", "setup.res", "zel.lib", "setup.dat", "setup.par", "setup.lnk", "instance.dat"})
    EXPECT_TRUE(HostExists(cache + file)) << file;
  for (const char* log : {".native.elements.log", ".native.data.log", ".native.weight.log", ".native.bitness.log"})
    EXPECT_TRUE(HostExists(cache + kProductCode + log)) << log;
  const std::vector<std::string> instance = Lines(cache + "instance.dat");
  ASSERT_EQ(instance.size(), 3u);
  EXPECT_EQ(instance[0], kProductCode);
  EXPECT_EQ(cacheFolder, "C:\\ProgramData\\" + instance[1] + "\\");
  EXPECT_EQ(instance[2], kTitle);

  // Started from the list, the cached setup serves the installation with its choices.
  EXPECT_EQ(Report(cached),
            "maintenance=TRUE samples=FALSE edition=Standard target=" + kTarget + " upgrade=FALSE oldlog=\r\n");

  // Removed as the list removes it: nothing of the product is left once the system has
  // restarted (the running setup's own file goes at the restart).
  EXPECT_EQ(Run(cached, {"REMOVE=TRUE", "MODIFY=FALSE", "/s"}), 0);
  EXPECT_FALSE(HostExists(target));
  EXPECT_EQ(UninstallString(), "");
  Restart();
  EXPECT_EQ(Difference(before, Snapshot()), "");

  // Silently, with the samples chosen on the command line.
  EXPECT_EQ(Run(setup, {"/s", "SAMPLES=TRUE"}), 0);
  EXPECT_TRUE(HostExists(target + "Samples/harbour.png"));
  EXPECT_TRUE(HostExists(target + "Samples/Album 3"));
  const std::string cached2 = CachedSetup();
  ASSERT_FALSE(cached2.empty());
  EXPECT_EQ(cached2, cached) << "the same build has the same cache folder";
  const std::string cacheFolder2 =
      Value("HKLM\\Software\\Brelmont\\Quorvane\\Ident.Cache\\" + std::string(kProductCode), "").substr(10);
  EXPECT_EQ(Report(cached2),
            "maintenance=TRUE samples=TRUE edition=Standard target=" + kTarget + " upgrade=FALSE oldlog=\r\n");

  // A modify that drops the samples, then a repair that puts back a deleted file.
  EXPECT_EQ(Run(setup, {"/s", "ACTION=BTNREPAIR", "SAMPLES=FALSE"}), 0);
  EXPECT_FALSE(HostExists(target + "Samples"));
  EXPECT_TRUE(HostExists(target + "PhotoViewer.hta"));
  EXPECT_EQ(Report(cached2),
            "maintenance=TRUE samples=FALSE edition=Standard target=" + kTarget + " upgrade=FALSE oldlog=\r\n");
  fs::remove(target + "readme.txt");
  EXPECT_EQ(Run(setup, {"/s", "ACTION=BTNREPAIR"}), 0);
  EXPECT_TRUE(HostExists(target + "readme.txt"));
  // The cached setup has no payload: a silent repair from it cannot find the sources.
  EXPECT_EQ(Run(cached2, {"/s", "ACTION=BTNREPAIR"}), 2);

  // A newer build finds the old installation's log and takes it away through it.
  const std::string newer = wine.HostPath("C:\\qv-life\\newer");
  fs::create_directories(newer);
  Build(std::string(QV_SOURCE_DIR) + "/examples/photo-viewer", newer + "/setup", "2.5.0.0");
  const std::string report = Report(newer + "/setup.exe");
  EXPECT_NE(report.find("maintenance=FALSE"), std::string::npos) << report;
  EXPECT_NE(report.find("upgrade=TRUE oldlog=" + cacheFolder2 + kProductCode + "\r\n"), std::string::npos) << report;
  EXPECT_EQ(Run(newer + "/setup.exe", {"/s"}), 0);
  EXPECT_EQ(Value(entry, "DisplayVersion"), "REG_SZ    2.5.0.0");
  EXPECT_FALSE(HostExists(fs::path(cached2).parent_path().string())) << "the old build's cache folder is left";
  EXPECT_TRUE(HostExists(target + "PhotoViewer.hta"));
  const std::string cached3 = CachedSetup();
  ASSERT_FALSE(cached3.empty());
  EXPECT_EQ(Run(cached3, {"REMOVE=TRUE", "MODIFY=FALSE", "/s"}), 0);
  Restart();
  EXPECT_EQ(Difference(before, Snapshot()), "");
}

// Reboot and Resume in a prefix of its own, since the restart ends the whole wine session:
// the setup registers itself in RunOnce and asks for the restart; wine's new session
// starts it again from that entry, with its command line, and that run removes the entry.
TEST(RebootE2E, RebootAndResumeRunsTheSetupAgainAfterTheRestart) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ScratchFolder scratch;
  const std::string prefix = scratch / "prefix";
  ASSERT_EQ(RunProcess({std::string(QV_SOURCE_DIR) + "/tools/make-wine-prefix.sh", prefix}, "", 300).exitCode, 0);
  ProcessResult built =
      RunProcess({HostBin() + "/qvbuild", "build", std::string(QV_SOURCE_DIR) + "/tests/e2e/setups/reboot/setup.qvs",
                  "--engine", Win64Bin() + "/quorvane.exe", "--zel", Win64Bin() + "/zel.lib", "--out",
                  scratch / "reboot"},
                 scratch.Path(), 60);
  ASSERT_EQ(built.exitCode, 0) << built.output;
  const std::string wine = std::getenv("WINE") ? std::getenv("WINE") : "/usr/lib/wine/wine64";
  const std::string wineserver = fs::path(wine).parent_path().string() + "/wineserver";
  const std::string env = "WINEPREFIX=" + prefix;
  auto inPrefix = [&](std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"env", env});
    return RunProcess(argv, scratch.Path(), kWait);
  };
  const std::string files = prefix + "/drive_c/qv-reboot";
  fs::create_directories(files);

  ProcessResult first = inPrefix({wine, scratch / "reboot.exe", "/s", "MARK=1"});
  EXPECT_EQ(first.exitCode, 0) << first.output;
  EXPECT_EQ(ReadHostFile(files + "/first.txt"), "first run with /s MARK=1\r\n");
  EXPECT_FALSE(HostExists(files + "/after.txt")) << "the run ends at the restart request";
  // The restart comes a moment after the request; the second run follows it.
  for (int i = 0; i < kWait * 10 && !HostExists(files + "/second.txt"); ++i) RunProcess({"sleep", "0.1"}, "", 5);
  ASSERT_TRUE(HostExists(files + "/second.txt")) << "no run after the restart";
  inPrefix({wineserver, "-w"});
  EXPECT_EQ(ReadHostFile(files + "/second.txt"), "resumed with /s MARK=1\r\n");
  ProcessResult runOnce = inPrefix({wine, "reg", "query", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
                                    "/v", "1A2B3C4D", "/reg:64"});
  EXPECT_NE(runOnce.exitCode, 0) << "the entry is left: " << runOnce.output;
  inPrefix({wineserver, "-k"});
}

}  // namespace
}  // namespace qv::e2e
