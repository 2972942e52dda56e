#pragma once
// What qvsandbox is asked to do: the command, the setup, the simulated Windows to run it
// on, the machine to start from and to keep, how the user answers, the report's file and
// the checks a build pipeline stops on.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/os_profiles.h"

namespace qv::sandbox {

struct Options {
  std::string command = "run";  // run | cycle
  std::string setup;            // the host path of the setup program

  // The simulated Windows. A machine loaded from a saved folder starts with the options
  // it was saved with; those given on the command line replace them.
  std::string os = "7";  // 98 | xp | vista | 7 | 8 | 10
  std::string bits = "64";
  std::string user = "admin";  // admin | standard
  std::optional<int> servicePack;
  std::optional<bool> elevated;         // an administrator's token from Vista on
  std::optional<uint16_t> language;     // the user's and the system's language (LCID)
  std::optional<uint32_t> codePage;     // the ANSI code page; else the language's
  std::string process = "32";           // the engine's build: 32, or 64 as the win64 build

  std::string machine;  // a saved machine to start from; empty for a fresh one
  std::string save;     // where to keep the machine after the run; empty for nowhere
  std::string answers;  // the answer file: the wizard is shown and answered; else silent
  std::string json;     // a file for the report as JSON; empty for none
  std::vector<std::string> properties;  // NAME=VALUE, handed on the command line

  // Checks: the run fails (exit code 1) when one does not hold.
  std::optional<int> expectExit;
  bool noRuntimeError = false;
  std::vector<std::string> mustExist;     // files, folders or registry keys
  std::vector<std::string> mustNotExist;
};

// Reads the arguments after the program's name into `options`; false with the reason in
// `error` for one it does not know or a value that is missing or wrong.
bool ParseArguments(const std::vector<std::string>& arguments, Options& options, std::string& error);

// The options that describe the simulated Windows, as arguments (what a saved machine
// keeps, so that it is loaded as the same Windows).
std::vector<std::string> WindowsArguments(const Options& options);

// The simulated Windows the options ask for; nothing for an unknown one.
std::optional<platform::sim::OsProfile> ProfileOf(const Options& options);

// One line naming the Windows: "7 SP1, 64-bit, admin (elevated), language 1033, code page 1252".
std::string WindowsText(const platform::sim::OsProfile& profile, const Options& options);

extern const char* const kUsage;

}  // namespace qv::sandbox
