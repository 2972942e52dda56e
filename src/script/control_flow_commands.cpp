/*
 * Registers the block commands and the lines that do nothing into a command table. None of them
 * has a handler: the interpreter acts on each line through its flow role. Because their flow is
 * never None or DisplayDialog, NotCarriedOutYet is false for all of them.
 */
#include "script/control_flow_commands.h"

namespace qv::script {

namespace {

// If, Else If, While and Until test one condition.
std::vector<ParamSpec> ConditionParameters() {
  using namespace param;
  // The order follows the parameter record: 1 the variable, 2 the operator as a number, 3 the
  // value, 4 the negate flag.
  return {Variable("variable"), Number("operator"), Text("value"), Flag("negate")};
}

}  // namespace

// Their work is the interpreter's own: the block role of each line moves the run.
void RegisterControlFlowCommands(CommandTable& table) {
  using namespace param;
  // The array is built once, on the first call. Calling this twice on the same table makes Add
  // throw std::logic_error on the first repeated name.
  static const CommandSpec kCommands[] = {
      {.name = "If", .parameters = ConditionParameters(), .flow = LineFlow::If, .form = SourceForm::Condition},
      {.name = "Else If", .parameters = ConditionParameters(), .flow = LineFlow::ElseIf, .form = SourceForm::Condition},
      {.name = "Else", .flow = LineFlow::Else},
      {.name = "End", .flow = LineFlow::End},
      {.name = "While", .parameters = ConditionParameters(), .flow = LineFlow::While, .form = SourceForm::Condition},
      {.name = "Wend", .flow = LineFlow::Wend},
      {.name = "Repeat", .flow = LineFlow::Repeat},
      {.name = "Until", .parameters = ConditionParameters(), .flow = LineFlow::Until, .form = SourceForm::Condition},
      {.name = "Break", .flow = LineFlow::Break},
      {.name = "Continue", .flow = LineFlow::Continue},
      {.name = "Label", .parameters = {Text("name")}, .flow = LineFlow::Label},
      {.name = "GoTo Label", .parameters = {Text("label")}, .flow = LineFlow::GoTo},
      {.name = "Wizard Loop", .flow = LineFlow::WizardLoop},
      {.name = "Comment", .parameters = {Text("text")}, .flow = LineFlow::Passive, .form = SourceForm::Free},
      {.name = "Ignore", .parameters = {Text("text")}, .flow = LineFlow::Invisible, .form = SourceForm::Free},
      {.name = "Code Folding Region", .parameters = {Flag("opens"), Text("title")}, .flow = LineFlow::Passive},
      {.name = "Compiler Variable End", .flow = LineFlow::Passive},
      {.name = "Terminate Install", .flow = LineFlow::Terminate},
      {.name = "Terminate with Exit Code",
       .parameters = {Number("exit code")},
       .flow = LineFlow::TerminateWithExitCode},
  };
  table.Add(kCommands);
}

}  // namespace qv::script
