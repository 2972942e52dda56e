/*
 * Registers "Get INI File Settings", which reads one key of one section of an INI file into the
 * result variable. The read runs under file-system redirection and only when both section and key
 * are non-empty; otherwise the result is set to an empty text.
 */
#include "system/ini_file_command.h"

#include "script/system_command_scope.h"

namespace qv::system {
namespace {

// The buffer the value is read into; longer values are cut to one byte less.
constexpr size_t kValueBuffer = 26000;

void GetIniFileSettingsCommand(script::CommandContext& c) {
  c.EnsureVariable(c.Param(1));
  const std::string file = c.Normalized(2);
  const std::string section = c.Normalized(3);
  const std::string key = c.Normalized(4);
  std::string value;
  // An empty section or key skips the read, so the variable still gets a value, the empty text.
  if (!section.empty() && !key.empty()) {
    auto scope = script::CommandScope(c, script::ScopeSteps::kRedirectionOnly);
    value = c.Machine().Files().ProfileString(file, section, key, kValueBuffer);
  }
  c.SetResult(c.Param(1), value);
}

}  // namespace

void RegisterIniFileCommand(script::CommandTable& table) {
  using namespace script::param;
  static const script::CommandSpec kCommands[] = {
      {.name = "Get INI File Settings",
       .parameters = {Result("result"), Path("file"), Text("section"), Text("key")},
       .handler = GetIniFileSettingsCommand},
  };
  table.Add(kCommands);
}

}  // namespace qv::system
