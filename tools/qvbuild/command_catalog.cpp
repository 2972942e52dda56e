/*
 * Joins the reference text of each documented command with the engine's command table into one
 * catalog, built once on first use and kept in a function-local static. Building checks both
 * directions: every documented command must exist in the engine with the same parameter count, and
 * every engine command must be documented, so any drift throws std::logic_error from the first
 * call of Commands(). The catalog keeps the documentation's order, and name lookup goes through a
 * map of pointers into that static vector. The condition operators are a fixed table searched
 * linearly by stored code or by source word.
 */
#include "tools/qvbuild/command_catalog.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "startup/all_commands.h"

namespace qv::authoring {
namespace {


// The engine's command table, each command with what the reference page says of it.
std::vector<CommandInfo> BuildCommands() {
  const script::CommandTable& table = startup::AllCommands();
  std::vector<CommandInfo> commands;
  for (const CommandDoc& doc : CommandDocs()) {
    const script::CommandSpec* spec = table.Find(doc.name);
    // The documentation list drives the order; a name missing from the engine stops the build of
    // the catalog.
    if (!spec) throw std::logic_error("the documented command \"" + std::string(doc.name) + "\" is not in the engine");
    if (doc.meanings.size() != spec->parameters.size())
      throw std::logic_error("the command \"" + std::string(doc.name) + "\" is documented with another number of parameters");
    // The name comes from the engine's spec, so it is spelled exactly as the engine compares it;
    // group and summary come from the documentation.
    CommandInfo info{spec->name, doc.group, doc.summary, spec->form, {}};
    // Parameter k pairs the engine's name, kind and role with the k-th documented meaning; the
    // count check above keeps the two lists the same length.
    for (size_t k = 0; k < spec->parameters.size(); ++k) {
      const script::ParamSpec& p = spec->parameters[k];
      info.parameters.push_back({p.name, doc.meanings[k], p.kind, p.role});
    }
    commands.push_back(std::move(info));
  }
  // The reverse check catches engine commands that the documentation leaves out.
  for (const script::CommandSpec& spec : table.All())
    if (std::none_of(commands.begin(), commands.end(), [&](const CommandInfo& c) { return c.name == spec.name; }))
      throw std::logic_error("the command \"" + std::string(spec.name) + "\" has no reference text");
  return commands;
}

}  // namespace

const std::vector<CommandInfo>& Commands() {
  // Initialised once, with thread-safe initialisation; if BuildCommands throws, the static stays
  // uninitialised and the next call tries again.
  static const std::vector<CommandInfo> commands = BuildCommands();
  return commands;
}

const CommandInfo* FindCommand(std::string_view name) {
  // Keys are views into the names held by the static catalog and values point into its vector,
  // which is never changed after it is built, so they stay valid. With duplicate names, emplace
  // keeps the first.
  static const auto byName = [] {
    std::unordered_map<std::string_view, const CommandInfo*> map;
    for (const auto& c : Commands()) map.emplace(c.name, &c);
    return map;
  }();
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

const std::vector<ParameterInfo>& PlugInParameters() {
  // Every plug-in line carries what the language's own plug-in commands carry.
  static const std::vector<ParameterInfo> parameters = FindCommand("File Bag")->parameters;
  return parameters;
}

std::string_view GroupTitle(Group group) {
  // Every enumerator has a case; the trailing return gives an empty title only for a value outside
  // the enum.
  switch (group) {
    case Group::ControlFlow: return "Control flow";
    case Group::Expressions: return "Conditions and expressions";
    case Group::Variables: return "Variables and text";
    case Group::Dialogs: return "Wizard dialogs";
    case Group::Messages: return "Message boxes, balloons and tray";
    case Group::Components: return "Components and feature selection";
    case Group::WebMedia: return "Web media";
    case Group::Programs: return "Running programs";
    case Group::SystemChanges: return "System changes";
    case Group::InstallFiles: return "Install Files";
    case Group::ApplyChanges: return "Apply Changes, patches and reboot";
    case Group::PlugIns: return "Plug-in commands";
    case Group::SystemSettings: return "System settings and folders";
    case Group::Queries: return "Registry, file and text queries";
    case Group::Accounts: return "Accounts, groups, shares and access control";
    case Group::WebServer: return "Web server administration";
    case Group::Services: return "Services, processes, restore points and scheduled tasks";
    case Group::Shell: return "Shell integration";
  }
  return {};
}

std::string_view KindName(Kind kind) {
  switch (kind) {
    case Kind::Text: return "text";
    case Kind::Path: return "path";
    case Kind::Flag: return "flag";
    case Kind::Variable: return "variable";
    case Kind::Number: return "number";
  }
  return {};
}

const std::vector<ConditionOperator>& ConditionOperators() {
  // The codes are the values stored in scripts; only "defined" takes no value, because it tests
  // whether the variable exists at all.
  static const std::vector<ConditionOperator> operators = {
      {"0", "equals", "equal; texts compared with letter case", true},
      {"1", "contains", "the variable's value contains the text, letter case significant (numbers: equal)", true},
      {"2", "greater-than", "greater than (numbers as numbers, texts by byte order)", true},
      {"3", "contains-any-case", "contains the text, letter case ignored (numbers: equal)", true},
      {"4", "equals-any-case", "equal, letter case ignored", true},
      {"5", "defined", "a variable of that name exists", false},
      {"6", "version-greater-than", "the four-part version is greater", true},
  };
  return operators;
}

const ConditionOperator* OperatorByWord(std::string_view word) {
  // A linear search, which is enough for seven entries; the first match wins.
  for (const auto& o : ConditionOperators())
    if (o.word == word) return &o;
  return nullptr;
}

const ConditionOperator* OperatorByCode(std::string_view code) {
  for (const auto& o : ConditionOperators())
    if (o.code == code) return &o;
  return nullptr;
}

}  // namespace qv::authoring
