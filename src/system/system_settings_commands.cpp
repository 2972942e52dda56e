/*
 * Registers the six system-settings commands with the script command table. Each entry gives a
 * command's name and its parameters in the order a script passes them (result variables, numbers,
 * flags, texts), and binds it to the handler declared in the header.
 */
#include "system/system_settings_commands.h"

namespace qv::system {

void RegisterSystemSettingsCommands(script::CommandTable& table) {
  using namespace script::param;
  // Parameter order is positional: "Get Environment" takes its name before its result variable,
  // while every other command takes its result first.
  static const script::CommandSpec kCommands[] = {
      {.name = "Get System Settings",
       .parameters = {Result("result"), Number("setting")},
       .handler = GetSystemSettingsCommand},
      {.name = "Get OS or SP Level", .parameters = {Result("result"), Flag("level")}, .handler = GetOsOrSpLevelCommand},
      {.name = "Get Folder Location",
       .parameters = {Result("result"), Number("folder"), Flag("all users")},
       .handler = GetFolderLocationCommand},
      {.name = "Get Environment", .parameters = {Text("name"), Result("result")}, .handler = GetEnvironmentCommand},
      {.name = "Get Temporary File", .parameters = {Result("result")}, .handler = GetTemporaryFileCommand},
      {.name = "Set 64 Bit Mode",
       .parameters = {Flag("32-bit"), Flag("ia64"), Flag("x64")},
       .handler = Set64BitModeCommand},
  };
  table.Add(kCommands);
}

}  // namespace qv::system
