// A native setup can always be taken back. One script with changes of every kind the
// native engine carries out runs through the real interpreter and subsystems on a fresh
// simulated machine, again and again: with a failure planted on each operation that each
// change makes (NATIVE_ERROR "ABORT"), and with a cancel at each progress report of the
// run, both with the changes queued until Apply Changes and carried out when met. Every
// run must leave the machine as it found it: rolled back after the abort, or, when the
// change failed silently and the run completed, after an uninstall run. Only the
// uninstall log files, which the engine keeps, may remain.
//
// QV_SWEEP_ONLY=<part of a point's name> prints the trace of the matching runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/comma_text.h"
#include "common/text.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"
#include "script/interpreter.h"
#include "script/slots/worker_runner.h"
#include "services/engine_messages.h"
#include "services/startup_values.h"
#include "services/trace_log.h"
#include "startup/all_commands.h"
#include "support/inline_supervisor.h"
#include "platform/sim/machine_snapshot.h"
#include "support/run_wiring.h"
#include "support/script_builder.h"

namespace qv::startup {
namespace {

using platform::RegRoot;
using platform::RegValue;
using platform::RegView;
using platform::sim::FaultOp;
using platform::sim::FaultRule;
using testing::ScriptLine;

using testing::InlineSupervisor;

// One native change of the script and where a failure can be planted on it: the
// operations and the path or key pattern of what it alone changes.
struct Change {
  ScriptLine line;
  platform::sim::FaultOps ops;
  std::string pattern;
};

constexpr platform::sim::FaultOps kFileOps =
    FaultOp::OpenWrite | FaultOp::Write | FaultOp::CreateFolder | FaultOp::Copy | FaultOp::Move;
constexpr platform::sim::FaultOps kRegOps = platform::sim::Op(FaultOp::RegWrite);
constexpr platform::sim::FaultOps kIniOpen = platform::sim::Op(FaultOp::OpenWrite);

ScriptLine Set(const std::string& name, const std::string& value) { return {"Set Variable", {name, value}}; }

ScriptLine Registry(const std::string& root, const std::string& key, const std::string& name, const std::string& data,
                    const std::string& type) {
  const bool text = type == "STRING";
  const bool integer = type == "INTEGER";
  return {"Write Registry", {"0", root, key, name, data, text ? "TRUE" : "FALSE", integer ? "TRUE" : text ? "" : type}};
}

ScriptLine Bits(bool x64) { return {"Set 64 Bit Mode", {x64 ? "FALSE" : "TRUE", "FALSE", x64 ? "TRUE" : "FALSE"}}; }

// The changes in script order; lines that are not changes (Set 64 Bit Mode) have no ops.
std::vector<Change> Changes() {
  const std::string verbs = text::ToCommaText({text::ToCommaText({"open", "\"%1\"", "", "", ""}),
                                               text::ToCommaText({"print", "/p \"%1\"", "[print(\"%1\")]", "SweepApp",
                                                                  "System"})});
  return {
      {{"Create Folder", {"C:\\Sweep\\Chg01\\Data\\Logs"}}, kFileOps, "*\\Chg01*"},
      {{"Create Folder", {"C:\\Sweep\\Chg02"}}, kFileOps, "C:\\Sweep\\Chg02"},
      {Registry("1", "Software\\Sweep\\Chg03\\Settings", "Name", "Sweep", "STRING"), kRegOps, "*\\Chg03*"},
      {Registry("1", "Software\\Sweep\\Chg04", "Path", "%SystemRoot%\\sweep", "EXPANDSTRING"), kRegOps, "*\\Chg04*"},
      {Registry("1", "Software\\Sweep\\Chg05", "Count", "42", "INTEGER"), kRegOps, "*\\Chg05*"},
      {Registry("1", "Software\\Sweep\\Chg06", "List", "one", "APPEND"), kRegOps, "*\\Chg06*"},
      {Registry("1", "Software\\Sweep\\Chg07", "List", "first", "PREPEND"), kRegOps, "*\\Chg07*"},
      {Registry("1", "Software\\Sweep\\Chg06", "List", "two", "APPEND"), kRegOps, "*\\Chg06\\List"},
      {Registry("2", "SOFTWARE\\Sweep\\Chg09", "Bin", "00FF10", "BINARY"), kRegOps, "*\\Chg09*"},
      {Bits(true), 0, ""},
      {Registry("2", "SOFTWARE\\Sweep\\Chg10", "View", "64", "STRING"), kRegOps, "*\\Chg10*"},
      {Registry("2", "SOFTWARE\\Sweep\\Chg10b", "Count", "64", "INTEGER"), kRegOps, "*\\Chg10b*"},
      {Bits(false), 0, ""},
      {Registry("2", "SOFTWARE\\Sweep\\Chg11", "View", "32", "STRING"), kRegOps, "*\\Chg11*"},
      {Registry("1", "Software\\Sweep\\Chg12\\A\\B\\C", "Deep", "yes", "STRING"), kRegOps, "*\\Chg12*"},
      {{"Copy/Move Local Files", {"C:\\SweepSrc\\docs", "*.txt", "C:\\Sweep\\Chg14", "", "TRUE", "|TRUE"}},
       kFileOps,
       "C:\\Sweep\\Chg14*"},
      {{"Copy/Move Local Files", {"C:\\SweepSrc\\docs", "a.txt", "C:\\Sweep\\Chg15", "renamed.txt", "TRUE", ""}},
       kFileOps,
       "C:\\Sweep\\Chg15*"},
      {{"Copy/Move Local Files", {"C:\\SweepSrc\\docs", "*.txt", "C:\\Sweep\\Chg16stage", "", "TRUE", "|TRUE"}},
       kFileOps,
       "C:\\Sweep\\Chg16stage*"},
      {{"Copy/Move Local Files", {"C:\\Sweep\\Chg16stage", "*.txt", "C:\\Sweep\\Chg17", "", "FALSE", "|TRUE"}},
       kFileOps,
       "C:\\Sweep\\Chg17*"},
      {{"Copy/Move Local Files", {"C:\\SweepSrc\\movable", "*.dat", "C:\\Sweep\\Chg18", "", "FALSE", "|FALSE"}},
       kFileOps,
       "C:\\Sweep\\Chg18*"},
      {{"Edit INI File", {"C:\\Sweep\\Chg02", "chg19.ini", "0", "General", "Name", "Sweep"}}, kFileOps, "*chg19.ini"},
      // The INI files the user had: a file that cannot be opened. (A write that fails after
      // the open has emptied the file loses its old text, which no log entry can restore.)
      {{"Edit INI File", {"C:\\SweepSrc", "existing.ini", "3", "Paths", "List", "c"}}, kIniOpen, "*existing.ini"},
      {{"Edit INI File", {"C:\\SweepSrc", "other.ini", "1", "Paths", "New", "x"}}, kIniOpen, "*other.ini"},
      {{"Set Environment", {"QV_CHG22", "C:\\Sweep", "0", "2", "TRUE", "FALSE"}}, kRegOps, "*\\QV_CHG22"},
      {{"Set Environment", {"QV_CHG23", "C:\\Sweep\\bin", "0", "2", "TRUE", "TRUE"}}, kRegOps, "*\\QV_CHG23"},
      {{"Set Environment", {"QVPATH_CHG24", ";C:\\Sweep\\new", "0", "1", "TRUE", "FALSE"}}, kRegOps,
       "*\\QVPATH_CHG24"},
      {{"Set Environment", {"QV_CHG25", "C:\\Sweep\\tail", "0", "1", "TRUE", "FALSE"}}, kRegOps, "*\\QV_CHG25"},
      {{"Create Shortcut",
        {"C:\\Sweep\\Chg14\\a.txt", "Chg26 Readme", "C:\\Sweep\\Menu\\Chg26", "Read me", "", "C:\\Sweep", "", "", "0"}},
       kFileOps,
       "C:\\Sweep\\Menu*"},
      {{"Create Shortcut", {"C:\\Sweep\\Chg14\\b.txt", "Chg27 Link", "C:\\Sweep\\Chg02", "", "/x", "", "", "", "1"}},
       kFileOps,
       "*Chg27 Link*"},
      {{"Create File Type",
        {"Sweep.Chg28", "C:\\Sweep\\viewer.exe", "Sweep document", "C:\\Sweep\\viewer.exe", "1", ".chg28a,.chg28b", verbs}},
       kRegOps,
       "*chg28*"},
      {{"Create ODBC DSN", {"Chg29 Source", "SQL Server", "FALSE", "Description=Sweep"}}, kRegOps, "*Chg29 Source*"},
      {{"Create ODBC DSN", {"Chg30 System", "SQL Server", "TRUE", "Description=Machine"}}, kRegOps, "*Chg30 System*"},
      {Registry("1", "Software\\Sweep\\Chg31", "", "default", "STRING"), kRegOps, "*\\Chg31*"},
      {{"Create Folder", {"C:\\Sweep\\Chg02\\Chg32\\x"}}, kFileOps, "*\\Chg32*"},
  };
}

std::vector<ScriptLine> InstallScript(bool delayed) {
  std::vector<ScriptLine> lines = {Set("NATIVE_ENGINE", "TRUE"), Set("NATIVE_ERROR", "ABORT"),
                                   Set("NATIVE_OVERWRITE", "ALWAYS"),
                                   Set("DELAYUNTIL_APPLYCHANGES", delayed ? "TRUE" : "FALSE")};
  for (const Change& c : Changes()) lines.push_back(c.line);
  lines.push_back({"Apply Changes", {"", "RESULT", "TRUE", "FALSE"}});
  return lines;
}

std::vector<ScriptLine> UninstallScript() {
  // As the installed-programs list starts it: a removal, not a modify.
  return {Set("NATIVE_ENGINE", "TRUE"), Set("NATIVE_ERROR", "ABORT"), Set("MODIFY", "FALSE"),
          {"Apply Changes", {"", "RESULT", "FALSE", "TRUE"}}};
}

// A simulated machine with what the script reads and changes around it.
class SweepMachine {
 public:
  SweepMachine() : machine_(root_.Path()) {
    auto& files = machine_.Files();
    files.CreateFolderTree("C:\\Setup");
    files.CreateFolderTree(machine_.Env().TempFolder());
    Put("C:\\SweepSrc\\docs\\a.txt", "alpha");
    Put("C:\\SweepSrc\\docs\\b.txt", "bravo");
    Put("C:\\SweepSrc\\docs\\notes.log", "not copied");
    Put("C:\\SweepSrc\\docs\\sub\\c.txt", "charlie");
    Put("C:\\SweepSrc\\docs\\sub\\deep\\d.txt", "delta");
    Put("C:\\SweepSrc\\movable\\one.dat", "the user's first file");
    Put("C:\\SweepSrc\\movable\\two.dat", "the user's second file");
    Put("C:\\SweepSrc\\existing.ini", "[Paths]\r\nList=a, b\r\n");
    Put("C:\\SweepSrc\\other.ini", "[Paths]\r\nOld=kept\r\n");
    files.SetAttributes("C:\\SweepSrc\\docs\\b.txt", platform::attr::kReadOnly | platform::attr::kArchive);
    auto& reg = machine_.Reg();
    // Every Windows has the machine's environment key; the simulated one starts without.
    reg.CreateKey(RegRoot::LocalMachine, "System\\CurrentControlSet\\Control\\Session Manager\\Environment",
                  RegView::Default);
    reg.WriteValue(RegRoot::CurrentUser, "Environment", "QVPATH_CHG24", RegValue::String("C:\\old"), RegView::Default);
    reg.CreateKey(RegRoot::LocalMachine, "SOFTWARE\\ODBC\\ODBCINST.INI\\SQL Server", RegView::Default);
    reg.WriteValue(RegRoot::LocalMachine, "SOFTWARE\\ODBC\\ODBCINST.INI\\SQL Server", "Driver",
                   RegValue::String("C:\\Windows\\system32\\sqlsrv32.dll"), RegView::Default);
    reg.CreateKey(RegRoot::CurrentUser, "Software\\ODBC\\ODBC.INI\\ODBC Data Sources", RegView::Default);
    reg.CreateKey(RegRoot::LocalMachine, "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources", RegView::Default);
  }

  platform::sim::SimPlatform& Machine() { return machine_; }

  struct Outcome {
    std::string result;  // the RESULT of Apply Changes ("" when the run ended before it)
    int exitCode = 0;
    int reports = 0;
  };

  // One silent run of the script with the real command table and subsystems; workers
  // run inline under `cancelAt`.
  Outcome Run(const std::vector<ScriptLine>& lines, int cancelAt = 0, std::function<void()> beforeWorker = {}) {
    script::VariableStore store;
    services::EngineMessages messages;
    services::TraceLog trace(machine_);
    services::StartupValues values;
    values.exePath = "C:\\Setup\\demo.exe";
    values.exeFolder = "C:\\Setup\\";
    values.exeBaseName = "demo";
    values.tempFolder = machine_.Env().TempFolder();
    values.supportFolder = values.tempFolder + "zel1\\";
    values.dataFolder = "C:\\Setup\\data\\";
    values.commandLine = services::ParseCommandLine(std::string("\"C:\\Setup\\demo.exe\" /s") +
                                                    (std::getenv("QV_SWEEP_ONLY") ? " /l=C:\\sweep.log" : ""));
    trace.SetTarget(values.commandLine.logFile);
    store.SetSilent(true);
    script::Script script(testing::BuildScript(lines, "Sweep"));
    script::EngineContext engine{machine_, store, script, trace, messages, values};
    testing::RunWiring subsystems(engine);
    InlineSupervisor workers(store);
    workers.cancelAt = cancelAt;
    workers.beforeWorker = std::move(beforeWorker);
    engine.slots.workers = &workers;
    script::Interpreter interpreter(engine, AllCommands());
    interpreter.Run();
    return {store.Get("RESULT"), interpreter.ExitCode(), workers.reports};
  }

 private:
  void Put(const std::string& path, const std::string& bytes) {
    machine_.Files().CreateFolderTree(path.substr(0, path.rfind('\\')));
    machine_.Files().WriteWholeFile(path, bytes);
  }

  platform::sim::testing::TempRoot root_;
  platform::sim::SimPlatform machine_;
};

// The uninstall log files stay behind on purpose, and so do the folders that hold them.
bool UninstallLogPart(const platform::sim::MachineSnapshot& a, const platform::sim::MachineSnapshot& b, const std::string& path) {
  if (path.find(".NATIVE.") != std::string::npos && path.ends_with(".LOG")) return true;
  for (const auto* s : {&a, &b}) {
    auto it = s->files.lower_bound(path + "\\");
    for (; it != s->files.end() && it->first.starts_with(path + "\\"); ++it)
      if (it->first.find(".NATIVE.") != std::string::npos && it->first.ends_with(".LOG")) return true;
  }
  return false;
}

class NativeRollbackSweep : public ::testing::TestWithParam<bool> {
 protected:
  // Runs one fault point: a fresh machine, `plantAndRun` (which plants the failure and
  // runs the setup), then the check that the machine is back as it was. Returns false
  // when the planted failure never happened (the point does not exist).
  bool TryPoint(const std::string& name, const std::function<bool(SweepMachine&)>& plantAndRun) {
    const char* only = std::getenv("QV_SWEEP_ONLY");
    current_ = name;
    SweepMachine m;
    const platform::sim::MachineSnapshot before = platform::sim::TakeSnapshot(m.Machine());
    if (!plantAndRun(m)) return false;
    m.Machine().Faults().Clear();
    ++points_;
    const platform::sim::MachineSnapshot after = platform::sim::TakeSnapshot(m.Machine());
    const auto diff = platform::sim::Differences(before, after, [&](const std::string& path) {
      return path == "C:\\SWEEP.LOG" || UninstallLogPart(before, after, path);
    });
    if (only && name.find(only) != std::string::npos) {
      std::string bytes;
      m.Machine().Files().ReadWholeFile("C:\\sweep.log", bytes);
      std::cout << name << "\n" << bytes << "\n";
    }
    if (!diff.empty()) failures_.push_back(name + ":\n" + platform::sim::JoinLines(diff));
    return true;
  }

  // An install that still completed (a failure the engine lets pass silently) must be
  // taken back by the uninstall.
  void UninstallIfComplete(SweepMachine& m, const SweepMachine::Outcome& outcome) {
    if (outcome.result != "COMPLETE") {
      ++rolledBack_;
      return;
    }
    ++uninstalled_;
    m.Machine().Faults().Clear();
    // A run that reports success despite the failure (a copy retried the plain way) put
    // every file in place whole, as the clean install did.
    if (installed_) {
      const platform::sim::MachineSnapshot now = platform::sim::TakeSnapshot(m.Machine());
      const auto diff = platform::sim::Differences(*installed_, now, [&](const std::string& path) {
        return path.size() < 3 || path[1] != ':' || path == "C:\\SWEEP.LOG" || UninstallLogPart(*installed_, now, path);
      });
      if (!diff.empty()) failures_.push_back(current_ + ", completed with other files:\n" + platform::sim::JoinLines(diff));
    }
    const auto removal = m.Run(UninstallScript());
    EXPECT_EQ(removal.result, "COMPLETE");
  }

  void Report(const std::string& what) {
    std::cout << "[ sweep    ] " << (GetParam() ? "delayed" : "immediate") << ": " << what << "\n";
  }

  int points_ = 0;
  int rolledBack_ = 0;   // runs that aborted and rolled back
  int uninstalled_ = 0;  // runs that completed and were uninstalled
  std::string current_;  // the point being run
  // The clean install's machine, which a run that completes must match in its files.
  std::optional<platform::sim::MachineSnapshot> installed_;
  std::vector<std::string> failures_;
};

TEST_P(NativeRollbackSweep, EveryFailureAndCancelLeavesTheMachineAsItWas) {
  const bool delayed = GetParam();
  const std::vector<ScriptLine> install = InstallScript(delayed);
  const std::vector<Change> changes = Changes();

  // The complete install, taken back by an uninstall run.
  int reports = 0;
  TryPoint("complete install, then uninstall", [&](SweepMachine& m) {
    const platform::sim::MachineSnapshot before = platform::sim::TakeSnapshot(m.Machine());
    const auto outcome = m.Run(install);
    EXPECT_EQ(outcome.result, "COMPLETE");
    // The sweep means something only when the install changes the machine a lot.
    installed_ = platform::sim::TakeSnapshot(m.Machine());
    EXPECT_GT(platform::sim::Differences(before, *installed_).size(), 60u);
    reports = outcome.reports;
    UninstallIfComplete(m, outcome);
    return true;
  });

  // A failure on each operation of each change.
  int faultPoints = 0;
  std::string perChange;
  for (size_t c = 0; c < changes.size(); ++c) {
    if (!changes[c].ops) continue;
    const int first = faultPoints;
    for (int skip = 0;; ++skip) {
      const std::string name = "change " + std::to_string(c + 1) + " (" + changes[c].line.name + " " +
                               changes[c].line.params.front() + "), operation " + std::to_string(skip + 1);
      const bool planted = TryPoint(name, [&](SweepMachine& m) {
        auto& faults = m.Machine().Faults();
        const int rule =
            faults.Add(FaultRule::On(changes[c].ops, changes[c].pattern, platform::kErrorAccessDenied).Skip(skip).Times(1));
        // The failure belongs to the install: once it happened, the rollback that follows
        // runs on a machine without it.
        bool fired = false;
        const auto outcome = m.Run(install, 0, [&] {
          if (!fired && faults.Fired(rule) > 0) {
            fired = true;
            faults.Remove(rule);
          }
        });
        if (!fired && faults.Fired(rule) > 0) fired = true;
        if (!fired) return false;
        UninstallIfComplete(m, outcome);
        return true;
      });
      if (!planted) break;
      ++faultPoints;
    }
    perChange += " " + std::to_string(faultPoints - first);
  }

  // A cancel at each progress report of the run.
  int cancelPoints = 0;
  for (int k = 1; k <= reports; ++k) {
    TryPoint("cancel at progress report " + std::to_string(k), [&](SweepMachine& m) {
      const auto outcome = m.Run(install, k);
      UninstallIfComplete(m, outcome);
      return true;
    });
    ++cancelPoints;
  }

  Report("failure points per change:" + perChange);
  Report(std::to_string(faultPoints) + " failure points, " + std::to_string(cancelPoints) +
         " cancel points, 1 complete install with uninstall: " + std::to_string(points_) + " runs checked (" +
         std::to_string(rolledBack_) + " rolled back, " + std::to_string(uninstalled_) + " completed and uninstalled), " +
         std::to_string(failures_.size()) + " left the machine changed");
  EXPECT_GT(faultPoints, int(changes.size()));
  EXPECT_GT(cancelPoints, 30);
  std::string shown;
  for (size_t i = 0; i < failures_.size() && i < 12; ++i) shown += failures_[i];
  EXPECT_TRUE(failures_.empty()) << failures_.size() << " fault points left the machine changed; the first:\n"
                                 << shown;
}

INSTANTIATE_TEST_SUITE_P(Modes, NativeRollbackSweep, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Delayed" : "Immediate"; });

}  // namespace
}  // namespace qv::startup
