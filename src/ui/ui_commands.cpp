/*
 * Registers the wizard's script commands with a command table: showing and hiding dialogs, message
 * boxes, balloons, the system tray, and defining, querying and changing the setup's components and
 * their saved selections. Each entry ties a command name to its ordered parameter specs and, for
 * most entries, a handler; "Display Dialog" is the only entry that also sets a line flow. The
 * entries are kept in one function-local static array that is built on the first call and handed
 * to the table in a single Add.
 */
#include "ui/ui_commands.h"

#include "ui/component_commands.h"
#include "ui/dialog_commands.h"
#include "ui/message_commands.h"

namespace qv::ui {

namespace {

// The two commands of the feature selections file.
std::vector<script::ParamSpec> SelectionsFileParameters() {
  using namespace script::param;
  // Save and Load Feature Selections both take exactly this one parameter, a path named "file", so
  // both entries are built from this function.
  return {Path("file")};
}

}  // namespace

// The wizard's commands: dialogs, messages and the setup's components.
void RegisterUiCommands(script::CommandTable& table) {
  using namespace script::param;
  using script::LineFlow;
  // Being static const, the array is built on the first call and reused on any later call. Entries
  // that set no parameters, such as "Hide Dialog", get an empty list. "MessageBalloon" and "System
  // Tray" set no handler.
  static const script::CommandSpec kCommands[] = {
      {.name = "Display Dialog",
       .parameters = {Text("dialog"), OptionalResult("result"), Flag("modal"), Variable("skip variable"),
                      Text("unused"), Flag("skip value")},
       .handler = DisplayDialogCommand,
       .flow = LineFlow::DisplayDialog},
      {.name = "Hide Dialog", .handler = HideDialogCommand},
      {.name = "MessageBox",
       .parameters = {Text("caption"), Text("text"), Number("icon"), Number("buttons"), OptionalResult("result")},
       .handler = MessageBoxCommand},
      {.name = "MessageBalloon", .parameters = {Text("title"), Text("text"), Number("icon"), Number("seconds")}},
      {.name = "System Tray",
       .parameters = {Flag("minimise"), Flag("show icon"), Flag("restore"), Flag("remove icon")}},
      {.name = "Define Component",
       .parameters = {Text("name"), Flag("selected"), Text("description")},
       .handler = DefineComponentCommand},
      {.name = "Get Component State",
       .parameters = {Text("name"), Result("result")},
       .handler = GetComponentStateCommand},
      {.name = "Set Component State",
       .parameters = {Text("name"), Flag("selected")},
       .handler = SetComponentStateCommand},
      {.name = "Get Component Space",
       .parameters = {Text("name"), Result("result")},
       .handler = GetComponentSpaceCommand},
      {.name = "Set Component Space",
       .parameters = {Text("name"), Number("size")},
       .handler = SetComponentSpaceCommand},
      {.name = "Set Component Choice",
       .parameters = {Text("name"), Flag("choosable")},
       .handler = SetComponentChoiceCommand},
      {.name = "Set Component Visibility",
       .parameters = {Text("name"), Flag("visible")},
       .handler = SetComponentVisibilityCommand},
      {.name = "Delete Component", .parameters = {Text("name")}, .handler = DeleteComponentCommand},
      {.name = "Save Feature Selections",
       .parameters = SelectionsFileParameters(),
       .handler = SaveFeatureSelectionsCommand},
      {.name = "Load Feature Selections",
       .parameters = SelectionsFileParameters(),
       .handler = LoadFeatureSelectionsCommand},
  };
  // The whole array goes to the table in one call, so every command here is registered together.
  table.Add(kCommands);
}

}  // namespace qv::ui
