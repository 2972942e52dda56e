/*
 * Runs a built setup program on a simulated Windows machine and reports what it changed.
 * SandboxMachine builds a fresh machine in a temporary host folder and copies the setup and the
 * files shipped beside it into C:\Setup\. RunProgram then runs the program once, silently, through
 * the startup engine. It snapshots the machine before and after, and collects the pending restart
 * operations, the restart requests and the engine's UTF-16 trace. Run does a single install;
 * RunCycle installs, finds the uninstall command in the registry, runs it, restarts the machine
 * and lists what remains against a snapshot taken before the install. ReportText, CycleText and
 * ReportJson render the reports as plain text or JSON.
 */
#include "tools/sandbox_run.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/text.h"
#include "common/utf8.h"
#include "platform/sim/machine_snapshot.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"
#include "script/variable_store.h"
#include "startup/startup.h"

namespace qv::sandbox {

namespace fs = std::filesystem;

namespace {

// Every copied file lands under this folder, and the trailing backslash lets a file name be
// appended directly.
constexpr const char* kSetupFolder = "C:\\Setup\\";
// The engine is told through /l= to write its log here. RunProgram deletes it before and after
// each run, so a run never starts or ends with it on the machine.
constexpr const char* kTrace = "C:\\qvsandbox-trace.log";

std::string ReadHost(const fs::path& path) {
  // Binary mode keeps the bytes exactly, so the script appended to the setup image survives the
  // copy.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Copies a host file or folder to the simulated `target` (a Windows path).
void CopyIn(platform::sim::SimPlatform& machine, const fs::path& host, const std::string& target) {
  auto& files = machine.Files();
  // Folders recurse, with each host entry's name appended after a backslash. A missing host path
  // is neither a folder nor a file and is skipped without a word, which lets optional companions
  // such as data or offline be absent.
  if (fs::is_directory(host)) {
    files.CreateFolderTree(target);
    for (const auto& entry : fs::directory_iterator(host))
      CopyIn(machine, entry.path(), target + "\\" + entry.path().filename().string());
  } else if (fs::is_regular_file(host)) {
    files.WriteWholeFile(target, ReadHost(host));
  }
}

// The trace as the engine writes it: UTF-16, little-endian.
std::vector<std::string> TraceLines(const std::string& bytes) {
  std::u16string wide;
  // Each pair of bytes forms one code unit, low byte first: bytes 0x41 0x00 give u'A'. A trailing
  // odd byte is dropped because the loop needs i + 1 in range.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    wide.push_back(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
  return text::SplitLines(utf8::FromUtf16(wide));
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

std::string JsonList(const std::vector<std::string>& items) {
  // An empty list prints as [] on one line. Otherwise each item sits on its own line, indented
  // four spaces, with a comma after all but the last, and the closing bracket is indented two
  // spaces to line up with ReportJson's keys.
  if (items.empty()) return "[]";
  std::string out = "[\n";
  for (size_t i = 0; i < items.size(); ++i) out += "    " + JsonString(items[i]) + (i + 1 < items.size() ? ",\n" : "\n");
  return out + "  ]";
}

}  // namespace

std::optional<platform::sim::OsProfile> ProfileOf(const Options& o) {
  using platform::sim::Account;
  using platform::sim::Bits;
  namespace p = platform::sim::profiles;
  // Bits and user are checked before the OS, so a bad bits value is refused even for "98", whose
  // profile takes neither.
  if (o.bits != "32" && o.bits != "64") return std::nullopt;
  if (o.user != "admin" && o.user != "standard") return std::nullopt;
  const Bits bits = o.bits == "32" ? Bits::k32 : Bits::k64;
  const Account account = o.user == "admin" ? Account::kAdministrator : Account::kStandardUser;
  if (o.os == "98") return p::Windows98();
  if (o.os == "xp") return p::WindowsXpSp3(bits, account);
  if (o.os == "vista") return p::WindowsVistaSp2(bits, account);
  if (o.os == "7") return p::Windows7Sp1(bits, account);
  if (o.os == "8") return p::Windows8(bits, account);
  return std::nullopt;
}

namespace {

// A fresh simulated machine with the setup copied to C:\Setup\, as it travels: the
// program, its support archive, the archive component, its splash picture and payload.
class SandboxMachine {
 public:
  // root_ is declared before machine_, so the temporary folder exists by the time the machine is
  // built on it.
  SandboxMachine(const Options& options, const platform::sim::OsProfile& profile)
      : machine_(root_.Path(), profile) {
    const fs::path setup(options.setup);
    // A bare file name has no parent, and "." makes the companions be looked up in the current
    // directory.
    const fs::path folder = setup.parent_path().empty() ? fs::path(".") : setup.parent_path();
    exe_ = kSetupFolder + setup.filename().string();
    machine_.Files().CreateFolderTree("C:\\Setup");
    CopyIn(machine_, setup, exe_);
    // The support archive is named after the setup's stem, so mysetup.exe brings mysetup.res; the
    // other names are fixed. CopyIn skips any that are missing.
    for (const std::string& name : {setup.stem().string() + ".res", std::string("zel.lib"), std::string("setup.bmp"),
                                    std::string("data"), std::string("offline")})
      CopyIn(machine_, folder / name, kSetupFolder + name);
    // The engine's temporary folder, taken from the simulated environment, is created before any
    // run.
    machine_.Files().CreateFolderTree(machine_.Env().TempFolder());
  }

  platform::sim::SimPlatform& Machine() { return machine_; }
  const std::string& Setup() const { return exe_; }

  // One silent run of `exe` with `arguments`, reported against the machine as it was.
  Report RunProgram(const std::string& exe, const std::string& arguments) {
    // Removing an earlier trace first keeps the previous run's log out of this run's trace.
    machine_.Files().RemoveFile(kTrace);
    machine_.SimSys().SetExecutablePath(exe);
    // The program path is quoted, then the caller's arguments follow, then /s for the silent run
    // and /l= naming the trace file.
    machine_.SimSys().SetCommandLine("\"" + exe + "\" " + arguments + " /s /l=" + kTrace);
    Report report;
    const platform::sim::MachineSnapshot before = platform::sim::TakeSnapshot(machine_);
    // Restart requests are a running count on the machine, so the report keeps only the difference
    // across this run.
    const size_t restartsBefore = machine_.SimReboot().RestartRequests();
    {
      // The store and the engine live only inside this block, so both are destroyed before the
      // after snapshot is taken.
      script::VariableStore store;
      startup::Startup run(machine_, store);
      report.exitCode = run.Run();
    }
    // The trace is the report's, not a change the setup made.
    report.changes = platform::sim::Differences(before, platform::sim::TakeSnapshot(machine_), [](const std::string& path) {
      return text::EqualsNoCase(path, kTrace);
    });
    std::vector<platform::PendingFileOperation> operations;
    machine_.Reboot().PendingOperations(operations);
    // A pending operation with an empty target is a deletion; any other is a move, printed as
    // "move from -> to".
    for (const auto& op : operations)
      report.pendingAtRestart.push_back(op.to.empty() ? "delete " + op.from : "move " + op.from + " -> " + op.to);
    report.restartsRequested = machine_.SimReboot().RestartRequests() - restartsBefore;
    std::string trace;
    machine_.Files().ReadWholeFile(kTrace, trace);
    report.trace = TraceLines(trace);
    // Deleted again so the next run and RunCycle's residue snapshot do not see it.
    machine_.Files().RemoveFile(kTrace);
    return report;
  }

 private:
  platform::sim::testing::TempRoot root_;
  platform::sim::SimPlatform machine_;
  std::string exe_;
};

std::string Properties(const Options& options) {
  std::string out;
  // Joins the properties with single spaces: {"A=1", "B=2"} gives "A=1 B=2", and no properties
  // give an empty string.
  for (const std::string& p : options.properties) out += (out.empty() ? "" : " ") + p;
  return out;
}

// The installed-programs entry's uninstall command of the product the run installed.
std::string UninstallCommand(platform::sim::SimPlatform& machine) {
  // Machine-wide entries are searched before per-user ones. The first UninstallString containing
  // REMOVE=TRUE is returned, and entries without that value or text are passed over. The result is
  // empty when nothing matches, which RunCycle treats as no removal.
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

}  // namespace

Report Run(const Options& options, const platform::sim::OsProfile& profile) {
  // Each call builds its own machine, so separate runs share no simulated state.
  SandboxMachine m(options, profile);
  return m.RunProgram(m.Setup(), Properties(options));
}

CycleReport RunCycle(const Options& options, const platform::sim::OsProfile& profile) {
  SandboxMachine m(options, profile);
  CycleReport cycle;
  // Taken before the install, so the residue is measured against the machine with only the copied
  // setup files on it.
  const platform::sim::MachineSnapshot before = platform::sim::TakeSnapshot(m.Machine());
  cycle.install = m.RunProgram(m.Setup(), Properties(options));
  cycle.uninstallCommand = UninstallCommand(m.Machine());
  if (!cycle.uninstallCommand.empty()) {
    // As the installed-programs list starts it: the program in quotes, then its switches.
    std::string command = cycle.uninstallCommand, program, arguments;
    // A quoted program ends at the next quote, and the trimmed rest becomes the arguments:
    // "\"C:\P\setup.exe\" REMOVE=TRUE" gives the program C:\P\setup.exe and the arguments
    // REMOVE=TRUE. With no closing quote, everything after the opening quote is the program. An
    // unquoted command is taken whole as the program, with no arguments.
    if (!command.empty() && command[0] == '"') {
      const size_t close = command.find('"', 1);
      program = command.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      arguments = close == std::string::npos ? std::string() : text::Trim(command.substr(close + 1));
    } else {
      program = command;
    }
    cycle.removal = m.RunProgram(program, arguments);
    cycle.removed = true;
  }
  // What the restart after the removal takes away goes before the residue is counted.
  m.Machine().SimReboot().RestartMachine();
  const platform::sim::MachineSnapshot after = platform::sim::TakeSnapshot(m.Machine());
  // Kept on purpose: the uninstall logs (and the folder that holds them), and the mark
  // every setup program gives itself as a host application.
  cycle.residue = platform::sim::Differences(before, after, [&](const std::string& path) {
    // Paths containing .NATIVE. and ending in .LOG, anything under \CLASSES\APPLICATIONS, and any
    // folder holding such a log further down are not counted as residue. The patterns are upper
    // case to match the snapshot's upper-case paths.
    if (path.find(".NATIVE.") != std::string::npos && path.ends_with(".LOG")) return true;
    if (path.find("\\CLASSES\\APPLICATIONS") != std::string::npos) return true;
    // lower_bound on path + "\" reaches the first entry inside that folder, and the scan stops at
    // the first key outside it. For example, C:\X is kept when C:\X\A.NATIVE.LOG exists.
    auto it = after.files.lower_bound(path + "\\");
    for (; it != after.files.end() && it->first.starts_with(path + "\\"); ++it)
      if (it->first.find(".NATIVE.") != std::string::npos && it->first.ends_with(".LOG")) return true;
    return false;
  });
  return cycle;
}

std::string ReportText(const Options& o, const Report& r) {
  // The header shows the options as given, then a count and the lines for the changes, the pending
  // operations and the trace, each line indented two spaces.
  std::string out = "setup:     " + o.setup + "\n" + "windows:   " + o.os + ", " + o.bits + "-bit, " + o.user + "\n" +
                    "exit code: " + std::to_string(r.exitCode) + "\n" +
                    "restarts asked for: " + std::to_string(r.restartsRequested) + "\n\n" + "changes (" +
                    std::to_string(r.changes.size()) + "):\n";
  for (const auto& c : r.changes) out += "  " + c + "\n";
  out += "\nwaiting for the restart (" + std::to_string(r.pendingAtRestart.size()) + "):\n";
  for (const auto& p : r.pendingAtRestart) out += "  " + p + "\n";
  out += "\ntrace:\n";
  for (const auto& t : r.trace) out += "  " + t + "\n";
  return out;
}

std::string CycleText(const Options& o, const CycleReport& c) {
  std::string out = "install:\n" + ReportText(o, c.install);
  // Without an uninstall entry the heading says so and the removal's exit code is left out; the
  // residue is listed either way.
  out += "\nremoval (" + (c.removed ? c.uninstallCommand : std::string("no installed-programs entry")) + "):\n";
  if (c.removed) out += "exit code: " + std::to_string(c.removal.exitCode) + "\n";
  out += "\nresidue after the removal and a restart (" + std::to_string(c.residue.size()) + "):\n";
  for (const auto& r : c.residue) out += "  " + r + "\n";
  return out;
}

std::string ReportJson(const Options& o, const Report& r) {
  // bits is written bare, as a JSON number, so it must be "32" or "64", the only values ProfileOf
  // accepts. The other strings go through JsonString.
  return "{\n  \"setup\": " + JsonString(o.setup) + ",\n  \"windows\": {\"os\": " + JsonString(o.os) +
         ", \"bits\": " + o.bits + ", \"user\": " + JsonString(o.user) + "},\n  \"exitCode\": " +
         std::to_string(r.exitCode) + ",\n  \"restartsRequested\": " + std::to_string(r.restartsRequested) +
         ",\n  \"changes\": " + JsonList(r.changes) + ",\n  \"pendingAtRestart\": " + JsonList(r.pendingAtRestart) +
         ",\n  \"trace\": " + JsonList(r.trace) + "\n}\n";
}

}  // namespace qv::sandbox
