/*
 * Checks a script before it runs, in six passes that share one variable store, one failure list
 * and one label set: block nesting, opening and closing totals, duplicate labels, names saved by
 * Set Variable, what each line reads and defines, and the contents of Wizard Loops. Run clears the
 * store, defines the names known before the first line, runs the passes in order and clears the
 * store again. A name therefore exists during a pass only if it is predefined or an earlier line
 * or pass defined it. The label and saved-variable passes must come before the per-line pass,
 * which reads what they define.
 */
#include "script/validator.h"

#include <algorithm>
#include <array>
#include <set>

#include "common/text.h"
#include "common/win_path.h"
#include "script/expression.h"
#include "script/predefined_variables.h"

namespace qv::script {
namespace {

constexpr const char* kVariableRequired = "Variable required";
constexpr const char* kNotDefined = "Variable not defined: ";

// Until takes a condition as well as closing a Repeat, so its parameters get the same check as If
// and While.
bool IsConditionCommand(const std::string& name) {
  return name == "If" || name == "Else If" || name == "While" || name == "Until";
}

// Run must be called only once per object, since it moves result_ out.
class Validator {
 public:
  Validator(const Script& script, VariableStore& store, const CommandTable& commands, bool stopAtFirst)
      : script_(script), store_(store), commands_(commands), stopAtFirst_(stopAtFirst) {}

  ValidationResult Run() {
    store_.Clear();
    DefineKnownNames();
    // Every line starts as "SKIP"; only the per-line pass changes a flag.
    result_.executedLineFlags.assign(script_.LineCount(), "SKIP");
    // Each pass runs only while nothing failed, unless every failure is wanted.
    for (auto pass : {&Validator::BlockStructure, &Validator::Totals, &Validator::Labels,
                      &Validator::SavedVariables, &Validator::PerLineChecks, &Validator::WizardLoops}) {
      if (Stopped()) break;
      (this->*pass)();
    }
    // Clearing again leaves the store empty on return, whatever placeholder names the passes
    // defined.
    store_.Clear();
    return std::move(result_);
  }

 private:
  // Without stopAtFirst_ this is always false, so every pass and every loop runs to its end.
  bool Stopped() const { return stopAtFirst_ && !result_.failures.empty(); }
  void Fail(size_t line, std::string message) { result_.failures.push_back({line, std::move(message)}); }
  const std::string& Name(size_t i) const { return script_.CommandName(i); }
  bool Off(size_t i) const { return script_.IsSwitchedOff(i); }
  // A record cut short reads as empty parameters here; the line itself fails when it runs.
  std::string Param(size_t i, int k) const {
    try {
      return script_.GetParameter(script_.CommandId(i), k);
    } catch (const EngineError&) {
      return {};
    }
  }

  void DefineKnownNames() {
    for (const auto& v : PredefinedVariables())
      if (v.knownToValidation) store_.Set(v.name, "");
    // The engine switches are known under the names the engine reads, and under the
    // shorter names earlier scripts may test.
    for (const char* name : {"KORV_COMPRESS_INSTALLER_CACHE", "KORV_DISABLE_ROLLBACK",
                             "KORV_DISABLE_VISTA_RESTART_MANAGER", "KORV_COMPRESSCACHE", "KORV_DISABLEROLLBACK",
                             "KORV_DISABLEVISTARESTARTMANAGER"})
      store_.Set(name, "");
  }

  // Exists compares without regard to case, so a name already stored keeps its spelling and value.
  // A new name is stored upper-cased with an empty value; for example, "$res$" becomes RES.
  void Define(const std::string& parameter) {
    std::string name = ResultNameOf(parameter);
    if (!name.empty() && !store_.Exists(name)) store_.Set(text::UpperCase(name), "");
  }

  // A reference "$NAME$" yields NAME. Anything else, such as "$A$B$" or a plain name, is taken as
  // the name as it stands.
  static std::string ResultNameOf(const std::string& parameter) {
    std::string name = StripReference(parameter);
    return name.empty() ? parameter : name;
  }

  bool DefinedReferenceOrBare(const std::string& parameter) const {
    return store_.Exists(ResultNameOf(parameter));
  }

  // 1: blocks close inside the blocks they opened in.
  void BlockStructure() {
    enum Kind { kEnd, kWhile, kRepeat };
    struct Open {
      Kind kind;
      bool wizardLoop;
      size_t others[3];
    };
    // There is one stack per Kind, indexed by it. Each entry records how deep all three stacks
    // were when it was opened.
    std::vector<Open> stacks[3];
    auto counts = [&](Kind k) { return stacks[k].size(); };
    auto open = [&](Kind k, bool wizard) {
      stacks[k].push_back({k, wizard, {counts(kEnd), counts(kWhile), counts(kRepeat)}});
    };
    // A closing line is well nested when the other two stacks are as deep as when its opener was
    // pushed. For example, Repeat records {0,0,0}; an If inside it raises the End stack to 1. An
    // Until before that If's End then sees depth 1 against 0 and fails on the Until's line.
    auto close = [&](Kind k, size_t line, const char* message) {
      if (stacks[k].empty()) return;  // the totals pass reports a closing line too many
      Open o = stacks[k].back();
      stacks[k].pop_back();
      // An End that closes a Wizard Loop skips the depth comparison.
      if (k == kEnd && o.wizardLoop) return;
      for (int other = 0; other < 3; ++other)
        if (other != k && o.others[other] != counts(Kind(other))) {
          Fail(line, message);
          return;
        }
    };
    for (size_t i = 0; i < script_.LineCount() && !Stopped(); ++i) {
      if (Off(i)) continue;
      const std::string& n = Name(i);
      // If and Wizard Loop share the End stack. Break and Continue need an open While or Repeat,
      // because an open If alone does not count. A Label fails inside any open block.
      if (n == "If" || n == "Wizard Loop")
        open(kEnd, n == "Wizard Loop");
      else if (n == "While")
        open(kWhile, false);
      else if (n == "Repeat")
        open(kRepeat, false);
      else if (n == "End")
        close(kEnd, i, "IF conditional closed outside of LOOP scope");
      else if (n == "Wend")
        close(kWhile, i, "WHILE loop closed outside of CONDITIONAL or REPEAT loop scope");
      else if (n == "Until")
        close(kRepeat, i, "REPEAT loop closed outside of CONDITIONAL or WHILE loop scope");
      else if ((n == "Break" || n == "Continue") && counts(kWhile) == 0 && counts(kRepeat) == 0)
        Fail(i, n + " not allowed outside of LOOP scope");
      else if (n == "Label" && counts(kEnd) + counts(kWhile) + counts(kRepeat) > 0)
        Fail(i, "LABEL statements cannot be nested inside loops/conditionals");
    }
  }

  // 2: as many closing lines as opening ones.
  void Totals() {
    size_t opens[3] = {0, 0, 0}, closes[3] = {0, 0, 0};
    size_t lastLine = script_.LineCount() ? script_.LineCount() - 1 : 0;
    for (size_t i = 0; i < script_.LineCount(); ++i) {
      if (Off(i)) continue;
      const std::string& n = Name(i);
      if (n == "If" || n == "Wizard Loop") ++opens[0];
      if (n == "End") ++closes[0];
      if (n == "While") ++opens[1];
      if (n == "Wend") ++closes[1];
      if (n == "Repeat") ++opens[2];
      if (n == "Until") ++closes[2];
    }
    const char* words[3] = {"END", "WEND", "UNTIL"};
    // At most one of the two checks fires per kind. With stop-at-first, only the first unbalanced
    // kind in the order END, WEND, UNTIL is reported.
    for (int k = 0; k < 3 && !Stopped(); ++k) {
      if (closes[k] < opens[k]) Fail(lastLine, std::string("Insufficient ") + words[k] + " statements");
      if (closes[k] > opens[k]) Fail(lastLine, std::string("Too many ") + words[k] + " statements");
    }
  }

  // 3: every label once (switched-off lines included).
  void Labels() {
    // Switched-off lines are not skipped here, so a disabled Label still takes its name.
    for (size_t i = 0; i < script_.LineCount() && !Stopped(); ++i) {
      if (Name(i) != "Label") continue;
      std::string label = Param(i, 1);
      // Labels are compared upper-cased, but the message shows the repeated label as it is
      // written.
      if (!labels_.insert(text::UpperCase(label)).second) Fail(i, "LABEL re-defined: " + label);
    }
  }

  // 4: a variable saved by any Set Variable line counts as defined everywhere.
  void SavedVariables() {
    static constexpr std::string_view kMarker = "$KORV$KORV$";
    // There is no Off check, so a name saved on a switched-off line still counts. Only a suffix of
    // exactly "TRUE" after the marker counts: "KEPT$KORV$KORV$TRUE" defines KEPT, while
    // "KEPT$KORV$KORV$FALSE" defines nothing.
    for (size_t i = 0; i < script_.LineCount(); ++i) {
      if (Name(i) != "Set Variable") continue;
      std::string p = Param(i, 1);
      size_t at = p.find(kMarker);
      if (at != std::string::npos && p.substr(at + kMarker.size()) == "TRUE") Define(p.substr(0, at));
    }
  }

  // 5: what each line reads and defines, in line order.
  void PerLineChecks() {
    for (size_t i = 0; i < script_.LineCount() && !Stopped(); ++i) {
      if (Off(i)) continue;
      const std::string& n = Name(i);
      const CommandSpec* spec = commands_.Find(n);
      // The flag is set before the Comment skip and before any check, so a line that fails is
      // still marked.
      if (spec && spec->change) result_.executedLineFlags[i] = "FALSE";
      if (n == "Comment") continue;
      CheckLine(i, n);
    }
  }

  void CheckLine(size_t i, const std::string& n) {
    // The failure list also holds earlier lines' failures, so counting from here limits failed()
    // to this line.
    const size_t failuresBefore = result_.failures.size();
    auto failed = [&] { return result_.failures.size() > failuresBefore; };

    if (n == "Convert Path" || n == "Convert Case" || n == "Extract Path" || n == "Replace String") {
      std::string p1 = Param(i, 1);
      // The first parameter is looked up exactly as given, with no "$" reference stripped.
      if (!store_.Exists(p1)) Fail(i, kNotDefined + p1);
    } else if (IsConditionCommand(n)) {
      CheckCondition(i);
    } else if (n == "Display Dialog") {
      if (Param(i, 1).empty()) Fail(i, "Dialog name not specified");
      // The result (parameter 2) is defined before the condition (parameter 4) is read, so a
      // dialog's condition may test its own result. The early return leaves Display Dialog out of
      // the result-variable check.
      Define(Param(i, 2));
      std::string p4 = Param(i, 4);
      if (!failed() && !p4.empty() && !DefinedReferenceOrBare(p4)) Fail(i, kNotDefined + p4);
      return;
    } else if (n == "GoTo Label") {
      std::string p1 = Param(i, 1);
      // The label pass has already run, so a GoTo may point at a label further down the script.
      if (!labels_.count(text::UpperCase(p1))) Fail(i, "LABEL undefined: " + p1);
    } else if (n == "Web Media Block") {
      CheckWebMediaBlock(i);
    } else if (n == "Delete Files") {
      // IsTrue accepts "TRUE" in any case or exactly "-1", so "FALSE" and "no" both fail.
      if (!IsTrue(Param(i, 3)) && !IsTrue(Param(i, 4))) Fail(i, "At least one delete mode must be selected");
    } else if (n == "Install Files") {
      if (Param(i, 3).empty())
        Fail(i,
             "A target folder must be specified for files that are being installed.\rThe value $TARGETDIR$ "
             "represents the destination folder chosen by the user.");
    } else if (n == "Evaluate Expression") {
      if (!ExpressionSyntaxValid(Param(i, 1)))
        Fail(i, "Syntax error in expression. Please review the help topic \"Evaluate Expression\" for the correct "
                "syntax.");
    } else if (n == "Parse String") {
      if (Param(i, 3).empty() && Param(i, 4).empty()) Fail(i, kVariableRequired);
    }
    // With stop-at-first, a failing line defines nothing. Otherwise its result variables are still
    // defined for the lines after it.
    if (failed() && stopAtFirst_) return;
    CheckResultVariables(i, n);
  }

  void CheckCondition(size_t i) {
    std::string p1 = Param(i, 1);
    if (p1.empty()) {
      Fail(i, kVariableRequired);
      return;
    }
    // Operator code "5" needs no defined names, so any non-empty first parameter passes.
    if (Param(i, 2) == "5") return;
    std::string p3 = Param(i, 3);
    bool leftOk = DefinedReferenceOrBare(p1);
    // The right side needs a defined variable only when it is a "$NAME$" reference; a literal such
    // as "1" strips to empty and passes. A failure on the right side is reported instead of one on
    // the left, so each line gets at most one.
    std::string right = StripReference(p3);
    bool rightOk = right.empty() || store_.Exists(right);
    if (!rightOk)
      Fail(i, kNotDefined + p3);
    else if (!leftOk)
      Fail(i, kNotDefined + p1);
  }

  void CheckWebMediaBlock(size_t i) {
    std::string p1 = Param(i, 1);
    std::string fileName = winpath::ExtractFileName(p1);
    // The URL check comes first: a named block with no URL reports only that, even when its name
    // also holds an illegal character.
    if (!p1.empty() && Param(i, 2).empty())
      Fail(i, "Web Media Block must have at least one download URL");
    else if (text::FindCharOf(fileName, "/*?\"<>|") != std::string::npos)
      Fail(i, "Web Media Block name must be a legal file name");
  }

  void CheckResultVariables(size_t i, const std::string& n) {
    const CommandSpec* spec = commands_.Find(n);
    if (!spec) return;
    // Param counts from 1, so spec index k maps to k + 1. Every role other than None defines its
    // non-empty value, but only a Result role makes an empty value fail.
    for (size_t k = 0; k < spec->parameters.size(); ++k) {
      const ParamRole role = spec->parameters[k].role;
      if (role == ParamRole::None) continue;
      std::string p = Param(i, int(k) + 1);
      bool required = role == ParamRole::Result;
      if (n == "Set Variable") {
        // Only the part before the save marker is defined.
        size_t at = p.find("$KORV$KORV$");
        if (at != std::string::npos) p = p.substr(0, at);
      }
      if (n == "Mathematics") {
        std::string code = Param(i, 3);
        // Codes 13 and 14 lift the requirement for every parameter of the line, not just the
        // result.
        if (code == "13" || code == "14") required = false;
      }
      // Unless its first parameter is true, a System Restore line neither defines nor requires
      // anything.
      if (n == "System Restore" && !IsTrue(Param(i, 1))) continue;
      if (p.empty()) {
        if (required) {
          Fail(i, kVariableRequired);
          // Without stop-at-first the loop continues, so each empty required parameter on a line
          // is reported.
          if (stopAtFirst_) return;
        }
        continue;
      }
      Define(p);
    }
  }

  // 6: a Wizard Loop holds only dialogs (and comments).
  void WizardLoops() {
    for (size_t i = 0; i < script_.LineCount() && !Stopped(); ++i) {
      if (Off(i) || Name(i) != "Wizard Loop") continue;
      // The scan ends at the first End that is not switched off. Only the first offending line in
      // each loop is reported.
      for (size_t j = i + 1; j < script_.LineCount(); ++j) {
        if (Off(j)) continue;
        const std::string& n = Name(j);
        if (n == "End") break;
        if (n != "Display Dialog" && n != "Comment" && n != "Ignore") {
          Fail(j, "Statements other than DISPLAY DIALOG not allowed inside WIZARD LOOP");
          break;
        }
      }
    }
  }

  const Script& script_;
  VariableStore& store_;
  const CommandTable& commands_;
  bool stopAtFirst_;
  ValidationResult result_;
  // Filled by Labels with upper-cased keys, and read by the GoTo Label check.
  std::set<std::string> labels_;
};

}  // namespace

ValidationResult ValidateScript(const Script& script, VariableStore& store, const CommandTable& commands,
                                bool stopAtFirst) {
  // A new Validator per call, so labels_ and result_ always start empty.
  return Validator(script, store, commands, stopAtFirst).Run();
}

}  // namespace qv::script
