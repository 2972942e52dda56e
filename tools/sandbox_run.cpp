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

constexpr const char* kSetupFolder = "C:\\Setup\\";
constexpr const char* kTrace = "C:\\qvsandbox-trace.log";

std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Copies a host file or folder to the simulated `target` (a Windows path).
void CopyIn(platform::sim::SimPlatform& machine, const fs::path& host, const std::string& target) {
  auto& files = machine.Files();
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

Report Run(const Options& options, const platform::sim::OsProfile& profile) {
  const fs::path setup(options.setup);
  platform::sim::testing::TempRoot root;
  platform::sim::SimPlatform machine(root.Path(), profile);
  const std::string exe = kSetupFolder + setup.filename().string();
  // The setup as it travels: the program, its support archive, the archive component,
  // its splash picture and its payload.
  const fs::path folder = setup.parent_path().empty() ? fs::path(".") : setup.parent_path();
  machine.Files().CreateFolderTree("C:\\Setup");
  CopyIn(machine, setup, exe);
  for (const std::string& name : {setup.stem().string() + ".res", std::string("zel.lib"), std::string("setup.bmp"),
                                  std::string("data"), std::string("offline")})
    CopyIn(machine, folder / name, kSetupFolder + name);
  machine.Files().CreateFolderTree(machine.Env().TempFolder());
  machine.SimSys().SetExecutablePath(exe);
  std::string commandLine = "\"" + exe + "\" /s /l=" + kTrace;
  for (const std::string& p : options.properties) commandLine += " " + p;
  machine.SimSys().SetCommandLine(commandLine);

  Report report;
  const platform::sim::MachineSnapshot before = platform::sim::TakeSnapshot(machine);
  {
    script::VariableStore store;
    startup::Startup run(machine, store);
    report.exitCode = run.Run();
  }
  // The trace is the report's, not a change the setup made.
  report.changes = platform::sim::Differences(before, platform::sim::TakeSnapshot(machine),
                                              [](const std::string& path) { return text::EqualsNoCase(path, kTrace); });
  std::vector<platform::PendingFileOperation> operations;
  machine.Reboot().PendingOperations(operations);
  for (const auto& op : operations)
    report.pendingAtRestart.push_back(op.to.empty() ? "delete " + op.from : "move " + op.from + " -> " + op.to);
  report.restartsRequested = machine.SimReboot().RestartRequests();
  std::string trace;
  machine.Files().ReadWholeFile(kTrace, trace);
  report.trace = TraceLines(trace);
  return report;
}

std::string ReportText(const Options& o, const Report& r) {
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

std::string ReportJson(const Options& o, const Report& r) {
  return "{\n  \"setup\": " + JsonString(o.setup) + ",\n  \"windows\": {\"os\": " + JsonString(o.os) +
         ", \"bits\": " + o.bits + ", \"user\": " + JsonString(o.user) + "},\n  \"exitCode\": " +
         std::to_string(r.exitCode) + ",\n  \"restartsRequested\": " + std::to_string(r.restartsRequested) +
         ",\n  \"changes\": " + JsonList(r.changes) + ",\n  \"pendingAtRestart\": " + JsonList(r.pendingAtRestart) +
         ",\n  \"trace\": " + JsonList(r.trace) + "\n}\n";
}

}  // namespace qv::sandbox
