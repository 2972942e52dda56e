#pragma once
// A dialog's field rules (its ".zelf" file): one rule a line,
//   IF (A.P = V)  THEN  B.Q := W;
// with " <> " instead of " = " for a negated rule. After every change in the dialog the
// rules are applied in file order, each once: when A.P reads as V (or, negated, does
// not), W is written into B.Q. V and W holding a "." are references component.property;
// a missing component or property reads as the empty text and takes no writes.
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog_model.h"

namespace qv::ui {

struct FieldRule {
  std::string component;  // A
  std::string property;   // P
  std::string value;      // V
  bool negated = false;
  std::string target;          // B
  std::string targetProperty;  // Q
  std::string newValue;        // W
  int line = 0;                // 1-based, in the rules file
};

// The rules of a file's lines, parsed by position as the engine always has: the first
// four characters are skipped unread, and a part whose delimiter is missing is empty.
// Blank lines hold no rule.
std::vector<FieldRule> ParseFieldRules(std::string_view text);

// What is wrong with the shape of a rule line (for the builder's check); empty when the
// line reads as a rule.
std::string FieldRuleShapeError(std::string_view line);

void ApplyFieldRules(const std::vector<FieldRule>& rules, DialogModel& model);

}  // namespace qv::ui
