#pragma once
// The sandbox runner: a built setup run on the simulated Windows of the host build, and
// the report of what it changed.
#include <string>
#include <vector>

#include "platform/sim/os_profiles.h"
#include "tools/qvsandbox/sandbox_answers.h"
#include "tools/qvsandbox/sandbox_options.h"

namespace qv::sandbox {

struct Report {
  int exitCode = 0;
  size_t restartsRequested = 0;
  std::vector<std::string> changes;           // + - ~ lines, files then registry
  std::vector<std::string> pendingAtRestart;  // "delete X", "move X -> Y"
  std::vector<std::string> trace;             // the engine's trace log
  std::vector<std::string> runtimeErrors;     // the script's, as the trace names them
  bool wizard = false;                        // shown and answered, not silent
  std::vector<WizardStep> wizardPath;
  // What the changes mean to a user.
  std::vector<std::string> shortcuts;          // "+ C:\...\App.lnk -> C:\App\app.exe args"
  std::vector<std::string> services;           // "+ Name: "DisplayName"=..., "ImagePath"=..."
  std::vector<std::string> environment;        // "+ user "NAME"="value"", "~ system "Path"=... -> ..."
  std::vector<std::string> installedPrograms;  // the installed-programs entries' changed values
  std::string engineCache;                     // the folder, when the setup used one
  std::vector<std::string> engineCacheFiles;   // what it holds after the run, with sizes
  std::vector<std::string> uninstallLog;       // "C:\...\x.native: Delete File "C:\..."" per entry
  // The checks of the options about the run and the machine it left that failed.
  std::vector<std::string> failedChecks;
};

// Install, then remove as the installed-programs list would (its uninstall command), let
// the machine restart, and list what is left beyond what the engine keeps (the uninstall
// logs, a setup program's host-application mark).
struct CycleReport {
  Report install;
  bool removed = false;  // an installed-programs entry was found and run
  std::string uninstallCommand;
  Report removal;
  std::vector<std::string> residue;
};

// A machine given by --machine starts with the Windows options it was saved with, except
// those the command line gives (`arguments`, already read into `options`).
// False with the reason when the folder holds no saved machine.
bool LoadSavedWindows(Options& options, const std::vector<std::string>& arguments, std::string& error);

Report Run(const Options& options, const platform::sim::OsProfile& profile);
CycleReport RunCycle(const Options& options, const platform::sim::OsProfile& profile);

// What the command line asked for, carried out: the report as text and JSON, and the
// checks that failed.
struct Outcome {
  std::string text;
  std::string json;
  std::vector<std::string> failures;
};
Outcome Carry(const Options& options, const platform::sim::OsProfile& profile);

std::string ReportText(const Options& options, const Report& report);
std::string CycleText(const Options& options, const CycleReport& cycle);
std::string ReportJson(const Options& options, const Report& report);
std::string CycleJson(const Options& options, const CycleReport& cycle);

}  // namespace qv::sandbox
