#pragma once
// The commands of the setup language as the builder sees them: the engine's command
// table joined with the reference text of each command. The compiler, the decompiler,
// the build-time checks and the reference page all read it.
#include <string>
#include <string_view>
#include <vector>

#include "script/command_table.h"
#include "tools/qvbuild/command_docs.h"

namespace qv::authoring {

// The parameter kinds, result roles and source forms are the engine's command table's.
using Kind = script::ParamKind;
using Role = script::ParamRole;
using Form = script::SourceForm;

struct ParameterInfo {
  std::string_view name;
  std::string_view meaning;
  Kind kind = Kind::Text;
  Role role = Role::None;
};

struct CommandInfo {
  std::string_view name;  // exactly as the engine compares it
  Group group;
  std::string_view summary;
  Form form = Form::Plain;
  std::vector<ParameterInfo> parameters;
  // The number of parameter lines the builder writes for the command.
  size_t ParameterCount() const { return parameters.size(); }
};

// Every command of the language, grouped as the reference page shows them.
const std::vector<CommandInfo>& Commands();
// The command with exactly this name, or null.
const CommandInfo* FindCommand(std::string_view name);

// The parameters a plug-in line carries (commands named in the script's plug-in list).
const std::vector<ParameterInfo>& PlugInParameters();

std::string_view GroupTitle(Group group);
std::string_view KindName(Kind kind);

// The condition operators of If / Else If / While / Until, by stored code "0" to "6".
struct ConditionOperator {
  std::string_view code;
  std::string_view word;  // the readable name in the source
  std::string_view meaning;
  bool takesValue;
};
const std::vector<ConditionOperator>& ConditionOperators();
const ConditionOperator* OperatorByWord(std::string_view word);
const ConditionOperator* OperatorByCode(std::string_view code);

// The marker inside a Set Variable name that carries its save option.
inline constexpr std::string_view kSaveMarker = "$KORV$KORV$";

}  // namespace qv::authoring
