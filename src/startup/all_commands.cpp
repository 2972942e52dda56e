/*
 * Builds the engine's command table on the first call and returns the same table after that. The
 * function-local static, which C++11 initialises only once even across threads, is filled by a
 * lambda that has each subsystem register its commands in turn. Callers share it read-only.
 */
#include "startup/all_commands.h"

#include "engine/engine_commands.h"
#include "media/media_commands.h"
#include "script/control_flow_commands.h"
#include "script/expression_commands.h"
#include "script/string_commands.h"
#include "script/variable_commands.h"
#include "system/file_and_registry_commands.h"
#include "system/integration_commands.h"
#include "system/system_settings_commands.h"
#include "ui/ui_commands.h"

namespace qv::startup {

const script::CommandTable& AllCommands() {
  static const script::CommandTable table = [] {
    script::CommandTable t;
    script::RegisterControlFlowCommands(t);
    script::RegisterExpressionCommands(t);
    script::RegisterVariableCommands(t);
    script::RegisterStringCommands(t);
    ui::RegisterUiCommands(t);
    media::RegisterMediaCommands(t);
    engine::RegisterEngineCommands(t);
    system::RegisterSystemSettingsCommands(t);
    system::RegisterFileAndRegistryCommands(t);
    system::RegisterIntegrationCommands(t);
    return t;
  }();
  return table;
}

}  // namespace qv::startup
