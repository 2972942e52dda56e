#pragma once
// What this engine cannot carry out yet, as the builder tells an author: the commands of
// the language without a handler, the commands a handler refuses in one of the engine's
// modes, and plug-in lines. A run that reaches such a line ends with a runtime error;
// the builder warns of each line at its source position and the reference page marks
// each command.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/command_table.h"
#include "tools/qvbuild/diagnostics.h"
#include "tools/qvbuild/source_compiler.h"

namespace qv::authoring {

// A mode of the engine in which a handler cannot carry out its command yet.
struct ModeLimit {
  std::string_view command;
  std::string_view mode;      // "with the Windows Installer engine"
  std::string_view variable;  // the variable that selects the mode that works ...
  std::string_view value;     // ... by holding this value (letter case ignored)
};

// True when a line of the command ends the run because the engine has no handler for it
// (the commands the line loop carries out itself have none by design).
bool HasNoHandler(const script::CommandSpec& spec);
// The mode in which the command's handler cannot carry it out yet, if there is one.
std::optional<ModeLimit> ModeLimitOf(std::string_view command);

// What the reference page says of a command the engine cannot (always) carry out;
// empty for the others.
std::string LimitNote(const script::CommandSpec& spec);

// A warning at each line a run may reach and not get past: a command without a handler,
// a plug-in line, or a command that needs a mode the script never selects.
std::vector<Diagnostic> EngineLimitWarnings(const Compilation& compilation);

}  // namespace qv::authoring
