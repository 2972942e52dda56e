#pragma once
// The one command table: every command of the setup language described once, in the
// module that carries it out. A description names the command, its parameters (what
// each holds and which ones receive results), its handler, its block role in the line
// loop, whether it changes the system, and how the source language writes it. The
// interpreter dispatches by it, the validation checks by it, and the setup builder
// compiles, decompiles and documents by it.
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/command_context.h"

namespace qv::engine {
// A kind of system change: the install engine's row for a system-changing command
// (engine/change_kinds.h). The interpreter and the validation only tell whether a
// command has one.
struct ChangeKind;
}  // namespace qv::engine

namespace qv::script {

// The block role of a line in the line loop.
enum class LineFlow : uint8_t {
  None,       // a command carried out by its handler
  Passive,    // does nothing by design (a comment, a folding region, a label's partner)
  Invisible,  // "Ignore": no scan of the line loop sees it
  If,
  ElseIf,
  Else,
  End,
  While,
  Wend,
  Repeat,
  Until,
  Break,
  Continue,
  Label,
  GoTo,
  WizardLoop,
  DisplayDialog,
  Terminate,
  TerminateWithExitCode,
  Plugin,  // a line whose command is in the script's plug-in list (never in the table)
};

// What a parameter holds; the builder checks bare words against it.
enum class ParamKind : uint8_t {
  Text,      // any text; variable references are expanded where the command says so
  Path,      // a file or folder path (variables expanded, doubled backslashes collapsed)
  Flag,      // TRUE or FALSE
  Variable,  // a variable name, bare or as $NAME$
  Number,    // a decimal integer (or a reference that gives one)
};

// For variable parameters: whether the command assigns the variable. Validation counts
// such a variable as defined from that line on.
enum class ParamRole : uint8_t {
  None,
  Result,          // the result variable; validation requires a name
  OptionalResult,  // the result variable; may be left empty
};

// How a statement of the command is written in the source beyond plain positions.
enum class SourceForm : uint8_t {
  Plain,        // parameters by position
  Condition,    // If / Else If / While / Until: [not] VARIABLE OPERATOR [VALUE]
  SetVariable,  // NAME VALUE [save|nosave]
  Free,         // any number of text lines (Comment, Ignore)
};

struct ParamSpec {
  std::string_view name;
  ParamKind kind = ParamKind::Text;
  ParamRole role = ParamRole::None;
};

// Parameter descriptions, written as the rows read best.
namespace param {
constexpr ParamSpec Text(std::string_view name) { return {name, ParamKind::Text}; }
constexpr ParamSpec Path(std::string_view name) { return {name, ParamKind::Path}; }
constexpr ParamSpec Flag(std::string_view name) { return {name, ParamKind::Flag}; }
constexpr ParamSpec Number(std::string_view name) { return {name, ParamKind::Number}; }
constexpr ParamSpec Variable(std::string_view name) { return {name, ParamKind::Variable}; }
constexpr ParamSpec Result(std::string_view name) { return {name, ParamKind::Variable, ParamRole::Result}; }
constexpr ParamSpec OptionalResult(std::string_view name) {
  return {name, ParamKind::Variable, ParamRole::OptionalResult};
}
}  // namespace param

struct CommandSpec {
  std::string_view name;  // exactly as the engine compares it (letter case significant)
  // In the order the script's parameter record holds them (parameter 1 first).
  std::vector<ParamSpec> parameters = {};
  // Null: the command is part of the language but this engine cannot carry it out yet;
  // a line of it ends the run with a runtime error that says so.
  CommandHandler handler = nullptr;
  LineFlow flow = LineFlow::None;
  // A system-changing command: its kind of change. The change spool tracks its lines as
  // not yet carried out; its handler carries it out by the row.
  const engine::ChangeKind* change = nullptr;
  SourceForm form = SourceForm::Plain;
};

// A command of the language this engine cannot carry out yet: it has no handler, and the
// line loop does not carry it out itself. A line of it ends the run with a runtime error.
inline bool NotCarriedOutYet(const CommandSpec& spec) {
  return !spec.handler && (spec.flow == LineFlow::None || spec.flow == LineFlow::DisplayDialog);
}

class CommandTable {
 public:
  // A second description of the same name is a programming error and throws.
  void Add(CommandSpec spec);
  void Add(std::span<const CommandSpec> specs);
  // A command with nothing but a handler (tests add their own this way).
  void Add(std::string_view name, CommandHandler handler);

  // Null when the language has no such command.
  const CommandSpec* Find(std::string_view name) const;
  // Null when there is no command or it has no handler.
  CommandHandler HandlerOf(std::string_view name) const;
  // Every command, in the order added.
  const std::vector<CommandSpec>& All() const { return specs_; }
  size_t Size() const { return specs_.size(); }

 private:
  std::vector<CommandSpec> specs_;
  std::unordered_map<std::string, size_t> byName_;
};

}  // namespace qv::script
