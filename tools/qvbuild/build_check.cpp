/*
 * Runs the engine's script validation over a compiled script and turns each failure into a
 * diagnostic that points at the source file and line the compilation recorded for that script
 * line. Validation is told not to stop at the first failure, so every failure is reported, sorted
 * by script line.
 */
#include "tools/qvbuild/build_check.h"

#include <algorithm>

#include "script/validator.h"
#include "startup/all_commands.h"
#include "script/variable_store.h"

namespace qv::authoring {

std::vector<Diagnostic> ValidateCompilation(const Compilation& compilation) {
  script::Script script(compilation.sections);
  script::VariableStore store;
  script::ValidationResult result =
      script::ValidateScript(script, store, startup::AllCommands(), /*stopAtFirst=*/false);
  // In script order, as an author reads them; the passes find them in their own order.
  std::stable_sort(result.failures.begin(), result.failures.end(),
                   [](const auto& a, const auto& b) { return a.line < b.line; });
  std::vector<Diagnostic> out;
  for (const auto& f : result.failures) {
    Diagnostic d;
    // Failures on a script line beyond the compilation's line table keep a default position and
    // are filed under "(script)"; the column is always 0.
    if (f.line < compilation.lines.size()) {
      d.file = compilation.lines[f.line].file;
      d.at = {compilation.lines[f.line].line, 0};
    } else {
      d.file = "(script)";
    }
    d.message = f.message;
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace qv::authoring
