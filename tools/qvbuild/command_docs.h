#pragma once
// What the reference page says of each command: its group, a summary and what each of
// its parameters means. Everything else about a command (its parameters' names, kinds
// and results, its block role, whether it changes the system) is the engine's command
// table; the catalog joins the two.
#include <string_view>
#include <vector>

namespace qv::authoring {

enum class Group {
  ControlFlow,
  Expressions,
  Variables,
  Dialogs,
  Messages,
  Components,
  WebMedia,
  Programs,
  SystemChanges,
  InstallFiles,
  ApplyChanges,
  PlugIns,
  SystemSettings,
  Queries,
  Accounts,
  WebServer,
  Services,
  Shell,
};

struct CommandDoc {
  std::string_view name;
  Group group;
  std::string_view summary;
  // One per parameter, in the order of the command table.
  std::vector<std::string_view> meanings;
};

// In the order the reference page lists them.
const std::vector<CommandDoc>& CommandDocs();

}  // namespace qv::authoring
