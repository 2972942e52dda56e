// Speed of the native engine, with the setup bench/setups/native_bench.qvs run whole:
//   registry   COUNT Write Registry changes queued and carried out by one delayed
//              Apply Changes (with the uninstall log written at its end)
//   uninstall  the replay of that log (one entry per value)
//   copy       FILES small files copied by one Copy/Move Local Files, against a plain
//              copy loop over the same files in the same run
// On the host the setup starts as on Windows, on the simulated machine; with --wine the
// win64 engine runs it under wine64 (WINEPREFIX names the prefix; QV_WIN64_BIN the
// folder of quorvane.exe, zel.lib and qv_copy_loop.exe). Each stage is timed by the
// modification times of two marker files the setup writes around it, so neither
// start-up nor the way the process is started counts. Figures are medians of RUNS.
//   qv_native_bench [--runs N] [--count N] [--files N] [--wine] [--no-host]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sim/sim_platform.h"
#include "script/script.h"
#include "script/variable_store.h"
#include "startup/startup.h"
#include "support/sim_setup.h"
#include "tools/qvbuild/source_compiler.h"
#include "tools/qvpack/setup_packager.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kProductCode = "{5E2A9C71-3B4D-4F8E-A1C6-7D9B0E2F4A63}";  // of native_bench.qvs

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

std::string Runs(const std::vector<double>& values) {
  std::string text;
  for (double v : values) text += (text.empty() ? "" : " ") + std::to_string(int(v * 1000 + 0.5));
  return text;
}

struct Options {
  int runs = 5;
  int count = 10000;
  int files = 2000;
  bool host = true;
  bool wine = false;
};

// The benchmark setup, compiled as qvbuild compiles it.
qv::script::ScriptSections CompiledSetup() {
  qv::authoring::DiskSourceReader disk;
  auto built = qv::authoring::CompileSource(std::string(QV_SOURCE_DIR) + "/bench/setups/native_bench.qvs", disk);
  if (!built.Ok()) throw std::runtime_error("bench/setups/native_bench.qvs does not compile");
  return built.sections;
}

// A few KB of text per file, of varying size.
std::string FileBytes(int n) {
  const size_t size = 2048 + size_t(n) * 613 % 4096;
  std::string bytes(size, ' ');
  for (size_t i = 0; i < size; ++i) bytes[i] = char('a' + (i * 7 + size_t(n)) % 26);
  return bytes;
}

// The seconds between a stage's two marker files (host paths of the marks folder).
// The copy left every file in the target folder.
void CheckCopied(const fs::path& folder, int files) {
  int found = 0;
  for (const auto& e : fs::directory_iterator(folder)) found += e.is_regular_file();
  if (found != files)
    throw std::runtime_error(folder.string() + " holds " + std::to_string(found) + " files, not " + std::to_string(files));
}

// The uninstall log outlives an uninstall and a new install appends to it: each round
// starts without one, so that the replay has the round's entries alone.
void RemoveUninstallLog(const fs::path& drive) {
  std::vector<fs::path> logs;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(drive, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kProductCode, 0) == 0 && name.find(".native.") != std::string::npos) logs.push_back(it->path());
  }
  for (const fs::path& log : logs) fs::remove(log);
}

double Stage(const fs::path& marks, const std::string& stage) {
  const auto begin = fs::last_write_time(marks / (stage + ".begin"));
  const auto end = fs::last_write_time(marks / (stage + ".end"));
  return std::chrono::duration<double>(end - begin).count();
}

void FreshFolder(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The figures of all runs of one place (host or wine64), by name.
using Figures = std::map<std::string, std::vector<double>>;

void Print(const char* where, const Options& o, Figures& f) {
  auto line = [&](const std::string& what, const std::string& key) {
    std::printf("  %-52s %8.0f ms  (runs: %s)\n", what.c_str(), Median(f[key]) * 1000, Runs(f[key]).c_str());
  };
  std::printf("%s, median of %d runs:\n", where, o.runs);
  line("queue " + std::to_string(o.count) + " Write Registry lines", "queue");
  line("delayed Apply Changes of them (incl. log flush)", "apply");
  line("uninstall replay of " + std::to_string(o.count) + " log entries", "replay");
  line("Copy/Move Local Files, " + std::to_string(o.files) + " files", "copy");
  line("plain copy loop, same files", "loop");
  std::vector<double> ratios;
  for (size_t i = 0; i < f["copy"].size() && i < f["loop"].size(); ++i) ratios.push_back(f["copy"][i] / f["loop"][i]);
  std::printf("  %-52s %8.2f x\n", "engine copy / plain loop (median of the runs' ratios)", Median(ratios));
}

// ---- host: the simulated machine ------------------------------------------------------

class HostBench {
 public:
  HostBench(const Options& o, const qv::script::ScriptSections& sections) : o_(o) {
    setup_.PutScript(sections);
    setup_.PutSupportArchive({{"readme.txt", "benchmark"}});
    setup_.PutArchiveComponent();
    auto& files = setup_.Machine().Files();
    files.CreateFolderTree("C:\\qvbench\\source");
    for (int i = 0; i < o.files; ++i) files.WriteWholeFile("C:\\qvbench\\source\\file" + std::to_string(i) + ".txt", FileBytes(i));
  }

  void Round(Figures& f) {
    RemoveUninstallLog(setup_.Machine().SimFiles().HostPath("C:\\"));
    Run("/s MODE=registry COUNT=" + std::to_string(o_.count), "COMPLETE");
    f["queue"].push_back(Stage(Marks(), "queue"));
    f["apply"].push_back(Stage(Marks(), "apply"));
    Run("/s MODE=uninstall", "COMPLETE");
    f["replay"].push_back(Stage(Marks(), "replay"));
    setup_.Machine().Files().DeleteTree("C:\\qvbench\\engine", true);
    Run("/s MODE=copy", "COMPLETE");
    f["copy"].push_back(Stage(Marks(), "copy"));
    CheckCopied(setup_.Machine().SimFiles().HostPath("C:\\qvbench\\engine"), o_.files);
    f["loop"].push_back(PlainLoop());
    CheckCopied(setup_.Machine().SimFiles().HostPath("C:\\qvbench\\loop"), o_.files);
  }

 private:
  fs::path Marks() { return setup_.Machine().SimFiles().HostPath("C:\\qvbench\\marks"); }

  void Run(const std::string& arguments, const std::string& expected) {
    FreshFolder(Marks());
    setup_.SetCommandLine(arguments);
    qv::script::VariableStore store;
    const int exitCode = qv::startup::Startup(setup_.Machine(), store).Run();
    const std::string result = setup_.Read("C:\\qvbench\\result.txt");
    if (result.rfind(expected, 0) != 0)
      throw std::runtime_error("host run \"" + arguments + "\" exited with " + std::to_string(exitCode) +
                               " and the result \"" + result + "\"");
    setup_.Machine().Files().RemoveFile("C:\\qvbench\\result.txt");
  }

  // The same files through the same file system, one call each, as a plain program would.
  double PlainLoop() {
    auto& files = setup_.Machine().Files();
    files.DeleteTree("C:\\qvbench\\loop", true);
    const auto start = Clock::now();
    files.CreateFolder("C:\\qvbench\\loop");
    std::vector<qv::platform::DirEntry> found;
    files.FindFiles("C:\\qvbench\\source\\*", found);
    for (const auto& e : found)
      if (!(e.attributes & qv::platform::attr::kDirectory))
        files.CopyFileTo("C:\\qvbench\\source\\" + e.name, "C:\\qvbench\\loop\\" + e.name, true);
    return Seconds(Clock::now() - start);
  }

  const Options& o_;
  qv::testing::SimSetup setup_;
};

// ---- wine64 ---------------------------------------------------------------------------

class WineBench {
 public:
  WineBench(const Options& o, const qv::script::ScriptSections& sections) : o_(o) {
    const char* prefix = std::getenv("WINEPREFIX");
    if (!prefix) throw std::runtime_error("--wine needs WINEPREFIX (./dev bench makes one)");
    drive_ = fs::path(prefix) / "drive_c";
    bin_ = std::getenv("QV_WIN64_BIN") ? std::getenv("QV_WIN64_BIN") : "build/win64/bin";
    wine_ = std::getenv("WINE") ? std::getenv("WINE") : "/usr/lib/wine/wine64";
    work_ = fs::temp_directory_path() / "qv-native-bench";
    FreshFolder(work_ / "support");
    std::ofstream(work_ / "support" / "readme.txt") << "benchmark";
    qv::tools::PackageInput in;
    in.engine = bin_ + "/quorvane.exe";
    in.archiveComponent = bin_ + "/zel.lib";
    in.scriptText = qv::script::WriteScript(sections);
    in.supportFolder = (work_ / "support").string();
    in.outputFolder = work_.string();
    in.name = "native_bench";
    exe_ = qv::tools::WritePackage(in).exePath;
    FreshFolder(drive_ / "qvbench" / "source");
    for (int i = 0; i < o.files; ++i)
      std::ofstream(drive_ / "qvbench" / "source" / ("file" + std::to_string(i) + ".txt"), std::ios::binary)
          << FileBytes(i);
    // One wineserver for every run, so that no run pays for starting it (one that runs
    // already is kept).
    std::system(("\"" + Server() + "\" -p 2>/dev/null").c_str());
  }
  ~WineBench() {
    std::system(("\"" + Server() + "\" -k").c_str());
    fs::remove_all(work_);
    fs::remove_all(drive_ / "qvbench");
  }

  void Round(Figures& f, int round) {
    RemoveUninstallLog(drive_);
    Run("/s MODE=registry COUNT=" + std::to_string(o_.count), "COMPLETE");
    f["queue"].push_back(Stage(Marks(), "queue"));
    f["apply"].push_back(Stage(Marks(), "apply"));
    Run("/s MODE=uninstall", "COMPLETE");
    f["replay"].push_back(Stage(Marks(), "replay"));
    // The two copies take turns at going first.
    auto engine = [&] {
      fs::remove_all(drive_ / "qvbench" / "engine");
      Run("/s MODE=copy", "COMPLETE");
      f["copy"].push_back(Stage(Marks(), "copy"));
      CheckCopied(drive_ / "qvbench" / "engine", o_.files);
    };
    auto loop = [&] {
      fs::remove_all(drive_ / "qvbench" / "loop");
      FreshFolder(Marks());
      Wine("\"" + bin_ + "/qv_copy_loop.exe\" C:\\\\qvbench\\\\source C:\\\\qvbench\\\\loop C:\\\\qvbench\\\\marks");
      f["loop"].push_back(Stage(Marks(), "loop"));
      CheckCopied(drive_ / "qvbench" / "loop", o_.files);
    };
    if (round % 2) {
      loop();
      engine();
    } else {
      engine();
      loop();
    }
  }

 private:
  fs::path Marks() { return drive_ / "qvbench" / "marks"; }
  std::string Server() const { return (fs::path(wine_).parent_path() / "wineserver").string(); }

  static void Shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error(command + " failed");
  }
  void Wine(const std::string& arguments) { Shell("WINEDEBUG=-all \"" + wine_ + "\" " + arguments + " >/dev/null"); }

  void Run(const std::string& arguments, const std::string& expected) {
    FreshFolder(Marks());
    fs::remove(drive_ / "qvbench" / "result.txt");
    Wine("\"" + exe_ + "\" " + arguments);
    const std::string result = ReadText(drive_ / "qvbench" / "result.txt");
    if (result.rfind(expected, 0) != 0)
      throw std::runtime_error("wine64 run \"" + arguments + "\" ended with \"" + result + "\"");
  }

  const Options& o_;
  fs::path drive_, work_;
  std::string bin_, wine_, exe_;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto number = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
    if (a == "--runs") o.runs = std::max(1, number());
    else if (a == "--count") o.count = std::max(1, number());
    else if (a == "--files") o.files = std::max(1, number());
    else if (a == "--wine") o.wine = true;
    else if (a == "--no-host") o.host = false;
  }
  try {
    const qv::script::ScriptSections sections = CompiledSetup();
    if (o.host) {
      Figures f;
      HostBench bench(o, sections);
      for (int r = 0; r < o.runs; ++r) bench.Round(f);
      Print("host (simulated machine)", o, f);
    }
    if (o.wine) {
      Figures f;
      WineBench bench(o, sections);
      for (int r = 0; r < o.runs; ++r) bench.Round(f, r);
      Print("win64 engine under wine64", o, f);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qv_native_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
