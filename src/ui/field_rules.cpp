/*
 * Turns rule text into FieldRule records, checks a line's shape, and runs the records against a
 * DialogModel. Parsing and the shape check look for the same delimiters in the same order, so a
 * line FieldRuleShapeError accepts is one ParseFieldRules carves into all its parts;
 * ParseFieldRules itself never rejects a non-blank line. Applying resolves both V and W through
 * the model at the moment each rule runs, so a write made by an earlier rule is seen by the later
 * ones.
 */
#include "ui/field_rules.h"

#include "common/text.h"

namespace qv::ui {
namespace {

// The spacing is part of each delimiter: "=" without spaces, or ") THEN " with single spaces, is
// not found.
constexpr std::string_view kNegated = " <> ";
constexpr std::string_view kEquals = " = ";
constexpr std::string_view kThen = ")  THEN  ";
constexpr std::string_view kAssign = " := ";

// The text before `delimiter`, taken off the rest with the delimiter; when the delimiter
// is missing the part is empty and the rest stays as it is.
std::string TakeUntil(std::string_view& rest, std::string_view delimiter) {
  size_t at = rest.find(delimiter);
  // Leaving `rest` untouched on a miss lets the next delimiter still be searched from the same
  // place.
  if (at == std::string_view::npos) return {};
  std::string part(rest.substr(0, at));
  rest.remove_prefix(at + delimiter.size());
  return part;
}

// A value as the rule means it: a "." makes it a reference component.property.
std::string Resolve(const std::string& value, const DialogModel& model) {
  size_t dot = value.find('.');
  if (dot == std::string::npos) return value;
  const Component* c = model.Find(value.substr(0, dot));
  if (!c) return {};
  return c->Get(value.substr(dot + 1)).value_or(std::string());
}

}  // namespace

std::vector<FieldRule> ParseFieldRules(std::string_view text) {
  std::vector<FieldRule> rules;
  std::vector<std::string> lines = text::SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (text::Trim(lines[i]).empty()) continue;
    std::string_view rest(lines[i]);
    // Skips "IF (" unchecked; a line shorter than four characters becomes empty, and every part of
    // it then comes out empty.
    rest.remove_prefix(std::min<size_t>(4, rest.size()));
    FieldRule r;
    r.line = int(i + 1);
    // Negation is decided by " <> " anywhere after the first four characters, before any part is
    // taken off.
    r.negated = rest.find(kNegated) != std::string_view::npos;
    r.component = TakeUntil(rest, ".");
    r.property = TakeUntil(rest, r.negated ? kNegated : kEquals);
    r.value = TakeUntil(rest, kThen);
    r.target = TakeUntil(rest, ".");
    r.targetProperty = TakeUntil(rest, kAssign);
    r.newValue = TakeUntil(rest, ";");
    rules.push_back(std::move(r));
  }
  return rules;
}

std::string FieldRuleShapeError(std::string_view line) {
  if (!text::StartsWithNoCase(line, "IF (")) return "a rule begins with \"IF (\"";
  std::string_view rest = line.substr(4);
  const std::string_view op = rest.find(kNegated) != std::string_view::npos ? kNegated : kEquals;
  const size_t opAt = rest.find(op);
  if (opAt == std::string_view::npos) return "the condition has no \" = \" or \" <> \"";
  const size_t dot = rest.find('.');
  if (dot == std::string_view::npos || dot > opAt) return "the condition has no component.property before its operator";
  const size_t then = rest.find(kThen, opAt + op.size());
  if (then == std::string_view::npos) return "the condition is not closed by \")  THEN  \"";
  std::string_view action = rest.substr(then + kThen.size());
  const size_t assign = action.find(kAssign);
  if (assign == std::string_view::npos) return "the target has no \" := \"";
  const size_t targetDot = action.find('.');
  if (targetDot == std::string_view::npos || targetDot > assign) return "the target is not a component.property";
  if (action.find(';', assign + kAssign.size()) == std::string_view::npos) return "the rule does not end with \";\"";
  return {};
}

void ApplyFieldRules(const std::vector<FieldRule>& rules, DialogModel& model) {
  for (const FieldRule& r : rules) {
    std::string current;
    if (const Component* a = model.Find(r.component)) current = a->Get(r.property).value_or(std::string());
    // Equality is compared with `negated`: a plain rule whose values match gives false == false
    // and goes on to write; a negated one whose values match gives true == true and is skipped.
    if ((current == Resolve(r.value, model)) == r.negated) continue;
    if (Component* b = model.Find(r.target)) b->Set(r.targetProperty, Resolve(r.newValue, model));
  }
}

}  // namespace qv::ui
