#pragma once
// The sandbox runner: a built setup run on the simulated Windows of the host build, and
// the report of what it changed.
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/os_profiles.h"

namespace qv::sandbox {

struct Options {
  std::string setup;  // the host path of the setup program
  std::string os = "7";
  std::string bits = "64";
  std::string user = "admin";
  std::string json;  // a file for the report as JSON; empty for none
  std::vector<std::string> properties;  // NAME=VALUE, handed on the command line
};

// The simulated Windows the options ask for; nothing for an unknown one.
std::optional<platform::sim::OsProfile> ProfileOf(const Options& o);

struct Report {
  int exitCode = 0;
  size_t restartsRequested = 0;
  std::vector<std::string> changes;           // + - ~ lines, files then registry
  std::vector<std::string> pendingAtRestart;  // "delete X", "move X -> Y"
  std::vector<std::string> trace;             // the engine's trace log
};

// Copies the setup with what travels with it to C:\Setup\ of a fresh simulated machine,
// runs it silently with the properties and reports what changed.
Report Run(const Options& options, const platform::sim::OsProfile& profile);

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
CycleReport RunCycle(const Options& options, const platform::sim::OsProfile& profile);

std::string ReportText(const Options& options, const Report& report);
std::string CycleText(const Options& options, const CycleReport& cycle);
std::string ReportJson(const Options& options, const Report& report);

}  // namespace qv::sandbox
