#include "tools/qvbuild/engine_limits.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "common/text.h"
#include "engine/change_kinds.h"
#include "script/script.h"
#include "script/variable_commands.h"
#include "startup/all_commands.h"

namespace qv::authoring {
namespace {

// What selects the native engine, as the handlers test it.
constexpr std::string_view kModeVariable = "NATIVE_ENGINE";
constexpr std::string_view kNativeValue = "TRUE";

// The commands whose handler refuses the Windows Installer engine ("This setup engine
// cannot carry out ... with the Windows Installer engine yet"). The handler decides it at
// run time and the command table does not say it; this is the builder's one copy until
// a row of the table can.
constexpr std::string_view kNativeOnly[] = {"Apply Changes", "Apply Patch"};

constexpr std::string_view kEndsTheRun = "a run that reaches this line ends there with a runtime error";

std::string ModeText(EngineMode mode) {
  return mode == EngineMode::Native ? "with the native engine" : "with the Windows Installer engine";
}

bool IsPlugIn(const script::Script& script, const std::string& name) {
  const auto& plugIns = script.Sections().pluginCommands;
  return std::any_of(plugIns.begin(), plugIns.end(),
                     [&](const std::string& p) { return text::EqualsNoCase(p, name); });
}

// Whether any line may select the native engine: a Set Variable of NATIVE_ENGINE to TRUE
// or to a reference, or any other command that assigns it (its value is known only at
// run time).
bool MaySelectNative(const script::Script& script, const script::CommandTable& table) {
  for (size_t i = 0; i < script.LineCount(); ++i) {
    if (script.IsSwitchedOff(i)) continue;
    const script::CommandSpec* spec = table.Find(script.CommandName(i));
    if (!spec) continue;
    const std::string& id = script.CommandId(i);
    for (size_t k = 0; k < spec->parameters.size(); ++k) {
      if (spec->parameters[k].role == script::ParamRole::None) continue;
      const std::string assigned = script::ParseSetVariableName(script.GetParameter(id, int(k) + 1)).name;
      if (!text::EqualsNoCase(assigned, kModeVariable)) continue;
      if (spec->form != script::SourceForm::SetVariable) return true;
      const std::string value = script.GetParameter(id, int(k) + 2);
      if (value.find('$') != std::string::npos || text::EqualsNoCase(value, kNativeValue)) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<EngineMode> ModeLimitOf(const script::CommandSpec& spec) {
  if (std::find(std::begin(kNativeOnly), std::end(kNativeOnly), spec.name) != std::end(kNativeOnly))
    return EngineMode::WindowsInstaller;
  // A change with a record for the native engine but no action there: the native engine
  // fails with "cannot carry out ... natively yet" when it comes to it.
  if (spec.change && spec.change->fields && !spec.change->action) return EngineMode::Native;
  return std::nullopt;
}

std::string LimitNote(const script::CommandSpec& spec) {
  if (script::NotCarriedOutYet(spec)) return "This engine cannot carry it out yet: a line of it ends the run with a runtime error.";
  const auto mode = ModeLimitOf(spec);
  if (!mode) return {};
  const std::string lead = "This engine cannot carry it out " + ModeText(*mode) + " yet: ";
  const std::string native = std::string(kModeVariable) + " is " + std::string(kNativeValue);
  if (*mode == EngineMode::WindowsInstaller)
    return lead + "unless " + native + ", a line of it ends the run with a runtime error.";
  return lead + "when " + native + ", the native engine fails with an error where it carries a line of it out.";
}

std::vector<Diagnostic> EngineLimitWarnings(const Compilation& compilation) {
  return EngineLimitWarnings(compilation, startup::AllCommands());
}

std::vector<Diagnostic> EngineLimitWarnings(const Compilation& compilation, const script::CommandTable& table) {
  const script::Script script(compilation.sections);
  const bool native = MaySelectNative(script, table);
  const std::string selection = std::string(kModeVariable) + " to " + std::string(kNativeValue);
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
    const std::string cannot = "this engine cannot carry out \"" + name + "\" ";
    if (script::NotCarriedOutYet(*spec)) {
      warn(i, cannot + "yet: " + std::string(kEndsTheRun));
      continue;
    }
    const auto mode = ModeLimitOf(*spec);
    if (mode == EngineMode::WindowsInstaller && !native)
      warn(i, cannot + ModeText(*mode) + " yet, and the script never sets " + selection + ": " +
                  std::string(kEndsTheRun) + ", unless " + std::string(kModeVariable) + " is " +
                  std::string(kNativeValue) + " by then (from the command line)");
    else if (mode == EngineMode::Native && native)
      warn(i, cannot + ModeText(*mode) + " yet, and the script sets " + selection +
                  ": the native engine fails with an error where it carries this line out");
  }
  return out;
}

}  // namespace qv::authoring
