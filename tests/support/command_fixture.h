#pragma once
// Script lines run through their command handlers on a simulated machine: the objects of
// a run wired together as start-up wires them (the machine's code page, variable store,
// script, trace log, engine messages, start-up values, run state) and the dispatch table
// the handlers register in.
//
//   CommandFixture f;
//   script::RegisterVariableCommands(f.table);
//   f.Run("Set Variable", {"NAME", "value"});
//   EXPECT_EQ(f.store.Get("NAME"), "value");
#include <stdexcept>
#include <string>
#include <vector>

#include "common/code_page.h"
#include "common/engine_error.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"
#include "script/command_context.h"
#include "script/command_table.h"
#include "script/engine_context.h"
#include "script/run_state.h"
#include "script/script.h"
#include "script/system_command_scope.h"
#include "script/variable_store.h"
#include "services/command_line.h"
#include "services/engine_messages.h"
#include "services/startup_values.h"
#include "services/trace_log.h"
#include "support/run_wiring.h"
#include "support/script_builder.h"
#include "support/sim_setup.h"

namespace qv::testing {

class CommandFixture {
 public:
  explicit CommandFixture(platform::sim::OsProfile profile = platform::sim::profiles::Default())
      : machine_(root_.Path(), profile),
        trace(machine_),
        engine{machine_, store, script, trace, messages, startupValues} {
    machine_.SimSys().SetExecutablePath(SimSetup::kExe);
    startupValues.exePath = SimSetup::kExe;
    startupValues.exeFolder = "C:\\Setup\\";
    startupValues.exeBaseName = "demo";
    startupValues.tempFolder = machine_.Env().TempFolder();
    startupValues.supportFolder = startupValues.tempFolder + "zel1\\";
    run.rootFolder = startupValues.exeFolder;
    run.registryView = script::ViewBetweenCommands(machine_);
  }
  CommandFixture(const CommandFixture&) = delete;
  CommandFixture& operator=(const CommandFixture&) = delete;

  platform::sim::SimPlatform& Machine() { return machine_; }
  const platform::sim::testing::TempRoot& Root() const { return root_; }

  // Replaces the script by these lines, each with an id and its parameter record.
  void SetScript(const std::vector<ScriptLine>& lines) { script = script::Script(BuildScript(lines)); }

  // The command line after the program path, read as start-up reads it: the silent
  // switch and the properties go to the store, and the properties are injected as the
  // interpreter injects them before the first line.
  void SetCommandLine(const std::string& arguments) {
    std::string full = std::string("\"") + SimSetup::kExe + "\" " + arguments;
    machine_.SimSys().SetCommandLine(full);
    startupValues.commandLine = services::ParseCommandLine(full);
    const auto& properties = startupValues.commandLine.properties;
    store.SetSilent(startupValues.commandLine.silent);
    store.SetCommandLineProperties(properties);
    run.silent = startupValues.commandLine.silent;
    for (size_t i = 0; i + 1 < properties.size(); i += 2)
      store.SetVariable(properties[i], properties[i + 1], script::kOriginCommandLine);
  }

  // Runs the handler of one line of the script, with the run state where the line loop
  // has it while that line executes.
  void RunLine(size_t line) {
    const script::CommandSpec* spec = table.Find(script.CommandName(line));
    if (!spec || !spec->handler)
      throw std::logic_error("no handler registered for \"" + script.CommandName(line) + "\"");
    run.nextIndex = line + 1;
    script::CommandContext context(engine, run, line, spec);
    spec->handler(context);
  }

  // The script made of this one line, run.
  void Run(const std::string& name, const std::vector<std::string>& parameters) {
    SetScript({{name, parameters}});
    RunLine(0);
  }

  // The message of the runtime error the line raises; empty when it runs through.
  std::string RunError(const std::string& name, const std::vector<std::string>& parameters) {
    try {
      Run(name, parameters);
    } catch (const EngineError& error) {
      return error.what();
    }
    return {};
  }

 private:
  platform::sim::testing::TempRoot root_;
  platform::sim::SimPlatform machine_;
  // The machine's code page, as start-up installs it, while the fixture lives.
  text::ScopedAnsiCodePage codePage_{platform::SystemCodePage(machine_.Loc())};

 public:
  script::VariableStore store;
  script::Script script;
  services::EngineMessages messages;
  services::TraceLog trace;
  services::StartupValues startupValues;
  script::EngineContext engine;
  RunWiring subsystems{engine};
  script::RunState run;
  script::CommandTable table;
};

}  // namespace qv::testing
