#include "tools/qvsandbox/sandbox_run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "common/text.h"
#include "platform/sim/machine_snapshot.h"
#include "platform/sim/sim_code_page.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"
#include "script/variable_store.h"
#include "services/trace_log.h"
#include "startup/startup.h"
#include "tools/qvsandbox/sandbox_report.h"

namespace qv::sandbox {

namespace fs = std::filesystem;
namespace sim = platform::sim;

namespace {

constexpr const char* kSetupFolder = "C:\\Setup\\";
constexpr const char* kTrace = "C:\\qvsandbox-trace.log";
// A saved machine: the simulated machine's folder as it was left, and the options of its
// Windows.
constexpr const char* kSavedRoot = "machine";
constexpr const char* kSavedWindows = "windows.txt";

std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Copies a host file or folder to the simulated `target` (a Windows path).
void CopyIn(sim::SimPlatform& machine, const fs::path& host, const std::string& target) {
  auto& files = machine.Files();
  if (fs::is_directory(host)) {
    files.CreateFolderTree(target);
    for (const auto& entry : fs::directory_iterator(host))
      CopyIn(machine, entry.path(), target + "\\" + entry.path().filename().string());
  } else if (fs::is_regular_file(host)) {
    files.WriteWholeFile(target, ReadHost(host));
  }
}

// The simulated machine's folder, filled from a saved machine when the options name one.
const std::string& PrepareRoot(const sim::testing::TempRoot& root, const Options& options) {
  if (!options.machine.empty())
    fs::copy(fs::path(options.machine) / kSavedRoot, root.Path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  return root.Path();
}

// A simulated machine (fresh, or as an earlier run saved it) with the setup copied to
// C:\Setup\, as it travels: the program, its support archive, the archive component, its
// splash picture and payload.
class SandboxMachine {
 public:
  SandboxMachine(const Options& options, const sim::OsProfile& profile)
      : options_(options), machine_(PrepareRoot(root_, options), profile) {
    const fs::path setup(options.setup);
    const fs::path folder = setup.parent_path().empty() ? fs::path(".") : setup.parent_path();
    exe_ = kSetupFolder + setup.filename().string();
    // The setup of an earlier run makes way for this one.
    if (machine_.Files().FolderExists("C:\\Setup")) machine_.Files().DeleteTree("C:\\Setup", true);
    machine_.Files().CreateFolderTree("C:\\Setup");
    CopyIn(machine_, setup, exe_);
    for (const std::string& name : {setup.stem().string() + ".res", std::string("zel.lib"), std::string("setup.bmp"),
                                    std::string("data"), std::string("offline")})
      CopyIn(machine_, folder / name, kSetupFolder + name);
    machine_.Files().CreateFolderTree(machine_.Env().TempFolder());
  }

  sim::SimPlatform& Machine() { return machine_; }
  const std::string& Setup() const { return exe_; }

  // One run of `exe` with `arguments`, silent or with the wizard answered, reported
  // against the machine as it was.
  Report RunProgram(const std::string& exe, const std::string& arguments, const AnswerFile* answers) {
    machine_.Files().RemoveFile(kTrace);
    machine_.SimSys().SetExecutablePath(exe);
    machine_.SimSys().SetCommandLine("\"" + exe + "\" " + arguments + (answers ? "" : " /s") + " /l=" + kTrace);
    machine_.SimUi().ClearLog();
    Report report;
    report.wizard = answers != nullptr;
    const sim::MachineSnapshot before = sim::TakeSnapshot(machine_);
    const size_t restartsBefore = machine_.SimReboot().RestartRequests();
    {
      std::unique_ptr<WizardUser> user;
      if (answers) user = std::make_unique<WizardUser>(machine_, *answers);
      script::VariableStore store;
      {
        startup::Startup run(machine_, store);
        report.exitCode = run.Run();
      }
      report.engineCache = store.Get("ENGINECACHE");
      if (user) report.wizardPath = user->Steps();
    }
    std::string trace;
    machine_.Files().ReadWholeFile(kTrace, trace);
    machine_.Files().RemoveFile(kTrace);
    // Read as the engine wrote it; a 9x system's ANSI text turned into UTF-8 as well.
    const sim::OsProfile profile = machine_.Profile();
    report.trace = services::TraceLog::ReadLines(trace, profile.NtFamily());
    if (!profile.NtFamily())
      for (std::string& line : report.trace) line = sim::SimCodePageOf(profile.ansiCodePage).ToUtf8(line);
    for (const std::string& line : report.trace)
      if (const size_t at = line.find("<RuntimeError>"); at != std::string::npos)
        report.runtimeErrors.push_back(line.substr(at + 14, line.rfind("</RuntimeError>") - at - 14));
    // The trace is the report's, not a change the setup made.
    const sim::MachineSnapshot after = sim::TakeSnapshot(machine_);
    report.changes = sim::Differences(before, after, [](const std::string& path) {
      return text::EqualsNoCase(path, kTrace);
    });
    DescribeChanges(before, after, report);
    std::vector<platform::PendingFileOperation> operations;
    machine_.Reboot().PendingOperations(operations);
    for (const auto& op : operations)
      report.pendingAtRestart.push_back(op.to.empty() ? "delete " + op.from : "move " + op.from + " -> " + op.to);
    report.restartsRequested = machine_.SimReboot().RestartRequests() - restartsBefore;
    return report;
  }

  // The paths the options say must or must not be there, as the machine is now.
  void CheckPaths(Report& report) {
    for (const std::string& path : options_.mustExist)
      if (!Exists(path)) report.failedChecks.push_back("missing: " + path);
    for (const std::string& path : options_.mustNotExist)
      if (Exists(path)) report.failedChecks.push_back("present: " + path);
  }

  // Keeps the machine in `folder` with the options of its Windows.
  void Save(const std::string& folder) {
    std::string error;
    if (!machine_.SaveRegistry(&error)) throw std::runtime_error("cannot save the registry: " + error);
    const fs::path target(folder);
    fs::remove_all(target / kSavedRoot);
    fs::create_directories(target);
    fs::copy(root_.Path(), target / kSavedRoot, fs::copy_options::recursive);
    std::ofstream out(target / kSavedWindows, std::ios::binary);
    for (const std::string& a : WindowsArguments(options_)) out << a << "\n";
    if (!out) throw std::runtime_error("cannot write " + (target / kSavedWindows).string());
  }

 private:
  // A registry key (HKLM\..., HKEY_CURRENT_USER\..., as the engine sees it: the 32-bit
  // view of a 64-bit Windows for the 32-bit engine), else a file or folder.
  bool Exists(const std::string& path) {
    static const std::pair<const char*, platform::RegRoot> kRoots[] = {
        {"HKLM", platform::RegRoot::LocalMachine},  {"HKEY_LOCAL_MACHINE", platform::RegRoot::LocalMachine},
        {"HKCU", platform::RegRoot::CurrentUser},   {"HKEY_CURRENT_USER", platform::RegRoot::CurrentUser},
        {"HKCR", platform::RegRoot::ClassesRoot},   {"HKEY_CLASSES_ROOT", platform::RegRoot::ClassesRoot},
        {"HKU", platform::RegRoot::Users},          {"HKEY_USERS", platform::RegRoot::Users}};
    const size_t slash = path.find('\\');
    const std::string head = path.substr(0, slash);
    for (const auto& [name, root] : kRoots)
      if (text::EqualsNoCase(head, name))
        return machine_.Reg().KeyExists(root, slash == std::string::npos ? "" : path.substr(slash + 1),
                                        platform::RegView::Default);
    return machine_.Files().FileExists(path) || machine_.Files().FolderExists(path);
  }

  const Options& options_;
  sim::testing::TempRoot root_;
  sim::SimPlatform machine_;
  std::string exe_;
};

std::string Properties(const Options& options) {
  std::string out;
  for (const std::string& p : options.properties) out += (out.empty() ? "" : " ") + p;
  return out;
}

std::optional<AnswerFile> LoadAnswers(const Options& options) {
  if (options.answers.empty()) return std::nullopt;
  if (!fs::is_regular_file(options.answers)) throw std::runtime_error("no answer file " + options.answers);
  AnswerFile answers;
  std::string error;
  if (!ParseAnswerFile(ReadHost(options.answers), answers, error)) throw std::runtime_error(error);
  return answers;
}

// The installed-programs entry's uninstall command of the product the run installed.
std::string UninstallCommand(sim::SimPlatform& machine) {
  const std::string uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  for (auto root : {platform::RegRoot::LocalMachine, platform::RegRoot::CurrentUser}) {
    std::vector<std::string> products;
    machine.Reg().ListSubKeys(root, uninstall, products, platform::RegView::Default);
    for (const std::string& product : products) {
      platform::RegValue value;
      if (machine.Reg().ReadValue(root, uninstall + "\\" + product, "UninstallString", value,
                                  platform::RegView::Default) == platform::kSuccess &&
          value.AsString().find("REMOVE=TRUE") != std::string::npos)
        return value.AsString();
    }
  }
  return {};
}

// The checks of the options about the run itself.
void CheckRun(const Options& options, Report& report) {
  if (options.expectExit && report.exitCode != *options.expectExit)
    report.failedChecks.push_back("exit code " + std::to_string(report.exitCode) + ", expected " +
                                  std::to_string(*options.expectExit));
  if (options.noRuntimeError)
    for (const std::string& error : report.runtimeErrors) report.failedChecks.push_back("runtime error: " + error);
}

}  // namespace

bool LoadSavedWindows(Options& options, const std::vector<std::string>& arguments, std::string& error) {
  if (options.machine.empty()) return true;
  const fs::path folder(options.machine);
  if (!fs::is_directory(folder / kSavedRoot) || !fs::is_regular_file(folder / kSavedWindows)) {
    error = "no saved machine in " + options.machine;
    return false;
  }
  Options saved;
  if (!ParseArguments(text::SplitLines(ReadHost(folder / kSavedWindows)), saved, error)) return false;
  // Each option of the Windows the command line does not give comes from the saved one.
  auto given = [&](const char* flag) { return std::find(arguments.begin(), arguments.end(), flag) != arguments.end(); };
  if (!given("--os")) options.os = saved.os;
  if (!given("--bits")) options.bits = saved.bits;
  if (!given("--user")) options.user = saved.user;
  if (!given("--process")) options.process = saved.process;
  if (!given("--sp")) options.servicePack = saved.servicePack;
  if (!given("--elevated")) options.elevated = saved.elevated;
  if (!given("--language")) options.language = saved.language;
  if (!given("--codepage")) options.codePage = saved.codePage;
  return true;
}

Report Run(const Options& options, const sim::OsProfile& profile) {
  const std::optional<AnswerFile> answers = LoadAnswers(options);
  SandboxMachine m(options, profile);
  Report report = m.RunProgram(m.Setup(), Properties(options), answers ? &*answers : nullptr);
  CheckRun(options, report);
  m.CheckPaths(report);
  if (!options.save.empty()) m.Save(options.save);
  return report;
}

CycleReport RunCycle(const Options& options, const sim::OsProfile& profile) {
  const std::optional<AnswerFile> answers = LoadAnswers(options);
  SandboxMachine m(options, profile);
  CycleReport cycle;
  const sim::MachineSnapshot before = sim::TakeSnapshot(m.Machine());
  cycle.install = m.RunProgram(m.Setup(), Properties(options), answers ? &*answers : nullptr);
  CheckRun(options, cycle.install);
  m.CheckPaths(cycle.install);
  cycle.uninstallCommand = UninstallCommand(m.Machine());
  if (!cycle.uninstallCommand.empty()) {
    // As the installed-programs list starts it: the program in quotes, then its switches;
    // with its windows answered from the same file when the install's were.
    std::string command = cycle.uninstallCommand, program, arguments;
    if (!command.empty() && command[0] == '"') {
      const size_t close = command.find('"', 1);
      program = command.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      arguments = close == std::string::npos ? std::string() : text::Trim(command.substr(close + 1));
    } else {
      program = command;
    }
    cycle.removal = m.RunProgram(program, arguments, answers ? &*answers : nullptr);
    if (options.noRuntimeError)
      for (const std::string& error : cycle.removal.runtimeErrors)
        cycle.removal.failedChecks.push_back("runtime error in the removal: " + error);
    cycle.removed = true;
  }
  // What the restart after the removal takes away goes before the residue is counted.
  m.Machine().SimReboot().RestartMachine();
  const sim::MachineSnapshot after = sim::TakeSnapshot(m.Machine());
  // Kept on purpose: the uninstall logs (and the folder that holds them), and the mark
  // every setup program gives itself as a host application.
  cycle.residue = sim::Differences(before, after, [&](const std::string& path) {
    if (path.find(".NATIVE.") != std::string::npos && path.ends_with(".LOG")) return true;
    if (path.find("\\CLASSES\\APPLICATIONS") != std::string::npos) return true;
    auto it = after.files.lower_bound(path + "\\");
    for (; it != after.files.end() && it->first.starts_with(path + "\\"); ++it)
      if (it->first.find(".NATIVE.") != std::string::npos && it->first.ends_with(".LOG")) return true;
    return false;
  });
  if (!options.save.empty()) m.Save(options.save);
  return cycle;
}

Outcome Carry(const Options& options, const sim::OsProfile& profile) {
  Outcome out;
  if (options.command == "cycle") {
    const CycleReport cycle = RunCycle(options, profile);
    out.text = CycleText(options, cycle);
    out.json = CycleJson(options, cycle);
    out.failures = cycle.install.failedChecks;
    out.failures.insert(out.failures.end(), cycle.removal.failedChecks.begin(), cycle.removal.failedChecks.end());
    if (!cycle.removed) out.failures.push_back("no installed-programs entry to remove the product with");
    for (const std::string& r : cycle.residue) out.failures.push_back("residue: " + r);
  } else {
    const Report report = Run(options, profile);
    out.text = ReportText(options, report);
    out.json = ReportJson(options, report);
    out.failures = report.failedChecks;
  }
  if (!out.failures.empty()) {
    out.text += "\nchecks that failed (" + std::to_string(out.failures.size()) + "):\n";
    for (const std::string& f : out.failures) out.text += "  " + f + "\n";
  }
  return out;
}

}  // namespace qv::sandbox
