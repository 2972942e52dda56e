#include "tools/qvbuild/engine_limits.h"

#include <algorithm>

#include "common/text.h"
#include "script/script.h"
#include "script/variable_commands.h"
#include "startup/engine_commands.h"

namespace qv::authoring {
namespace {

// The commands whose handler ends the run in one mode of the engine ("This setup engine
// cannot carry out ... yet"). The handler decides it at run time and the command table
// does not say it yet; this is the builder's one copy until a row of the table can.
constexpr ModeLimit kModeLimits[] = {
    {"Apply Changes", "with the Windows Installer engine", "NATIVE_ENGINE", "TRUE"},
    {"Apply Patch", "with the Windows Installer engine", "NATIVE_ENGINE", "TRUE"},
};

constexpr std::string_view kEndsTheRun = "a run that reaches this line ends there with a runtime error";

bool IsPlugIn(const script::Script& script, const std::string& name) {
  const auto& plugIns = script.Sections().pluginCommands;
  return std::any_of(plugIns.begin(), plugIns.end(),
                     [&](const std::string& p) { return text::EqualsNoCase(p, name); });
}

// Whether any line may give the variable the value that selects the mode: a Set Variable
// with that value or a reference, or any other command that assigns the variable (its
// value is known only at run time).
bool MaySelect(const script::Script& script, const script::CommandTable& table, const ModeLimit& limit) {
  for (size_t i = 0; i < script.LineCount(); ++i) {
    if (script.IsSwitchedOff(i)) continue;
    const script::CommandSpec* spec = table.Find(script.CommandName(i));
    if (!spec) continue;
    const std::string& id = script.CommandId(i);
    for (size_t k = 0; k < spec->parameters.size(); ++k) {
      if (spec->parameters[k].role == script::ParamRole::None) continue;
      const std::string assigned = script::ParseSetVariableName(script.GetParameter(id, int(k) + 1)).name;
      if (!text::EqualsNoCase(assigned, limit.variable)) continue;
      if (spec->form != script::SourceForm::SetVariable) return true;
      const std::string value = script.GetParameter(id, int(k) + 2);
      if (value.find('$') != std::string::npos || text::EqualsNoCase(value, limit.value)) return true;
    }
  }
  return false;
}

}  // namespace

bool HasNoHandler(const script::CommandSpec& spec) {
  // As the interpreter decides it: the line loop itself carries out the block commands.
  return !spec.handler && (spec.flow == script::LineFlow::None || spec.flow == script::LineFlow::DisplayDialog);
}

std::optional<ModeLimit> ModeLimitOf(std::string_view command) {
  for (const ModeLimit& limit : kModeLimits)
    if (limit.command == command) return limit;
  return std::nullopt;
}

std::string LimitNote(const script::CommandSpec& spec) {
  if (HasNoHandler(spec)) return "This engine cannot carry it out yet: a line of it ends the run with a runtime error.";
  if (auto limit = ModeLimitOf(spec.name))
    return "This engine cannot carry it out " + std::string(limit->mode) + " yet: unless " +
           std::string(limit->variable) + " is " + std::string(limit->value) +
           ", a line of it ends the run with a runtime error.";
  return {};
}

std::vector<Diagnostic> EngineLimitWarnings(const Compilation& compilation) {
  const script::Script script(compilation.sections);
  const script::CommandTable& table = startup::EngineCommands();
  std::vector<Diagnostic> out;
  auto warn = [&](size_t line, const std::string& message) {
    Diagnostic d{Severity::Warning, "(script)", {}, message};
    if (line < compilation.lines.size()) {
      d.file = compilation.lines[line].file;
      d.at = {compilation.lines[line].line, 0};
    }
    out.push_back(std::move(d));
  };
  for (size_t i = 0; i < script.LineCount(); ++i) {
    if (script.IsSwitchedOff(i)) continue;
    const std::string& name = script.CommandName(i);
    if (IsPlugIn(script, name)) {
      warn(i, "this engine does not run plug-in libraries yet: " + std::string(kEndsTheRun));
      continue;
    }
    const script::CommandSpec* spec = table.Find(name);
    if (!spec) continue;
    if (HasNoHandler(*spec)) {
      warn(i, "this engine cannot carry out \"" + name + "\" yet: " + std::string(kEndsTheRun));
    } else if (auto limit = ModeLimitOf(name); limit && !MaySelect(script, table, *limit)) {
      warn(i, "this engine cannot carry out \"" + name + "\" " + std::string(limit->mode) + " yet, and the script never sets " +
                  std::string(limit->variable) + " to " + std::string(limit->value) + ": " + std::string(kEndsTheRun) +
                  ", unless " + std::string(limit->variable) + " is " + std::string(limit->value) +
                  " by then (from the command line)");
    }
  }
  return out;
}

}  // namespace qv::authoring
