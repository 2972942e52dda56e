#pragma once
// What this engine cannot carry out yet, as the builder tells an author: the commands of
// the language without a handler, the commands it cannot carry out in one of its modes,
// and plug-in lines. The builder warns of each such line at its source position and the
// reference page marks each such command.
#include <optional>
#include <string>
#include <vector>

#include "script/command_table.h"
#include "tools/qvbuild/diagnostics.h"
#include "tools/qvbuild/source_compiler.h"

namespace qv::authoring {

// The engine's two modes: NATIVE_ENGINE "TRUE" (any letter case) selects the native
// engine, anything else the Windows Installer engine.
enum class EngineMode { WindowsInstaller, Native };

// The mode in which this engine cannot carry out the command yet, if there is one.
std::optional<EngineMode> ModeLimitOf(const script::CommandSpec& spec);

// What the reference page says of a command the engine cannot (always) carry out;
// empty for the others.
std::string LimitNote(const script::CommandSpec& spec);

// A warning at each line a run may not get past: a command without a handler, a plug-in
// line, or a command the engine cannot carry out in the mode the script selects (or,
// for the Windows Installer engine, never leaves).
std::vector<Diagnostic> EngineLimitWarnings(const Compilation& compilation);
std::vector<Diagnostic> EngineLimitWarnings(const Compilation& compilation, const script::CommandTable& table);

}  // namespace qv::authoring
