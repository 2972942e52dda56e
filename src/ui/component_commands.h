#pragma once
// The ten commands of the setup's components: defining them, their state, space, choice,
// visibility and deletion, and the feature selections file.
#include "script/command_context.h"

namespace qv::ui {

void DefineComponentCommand(script::CommandContext& c);
void GetComponentStateCommand(script::CommandContext& c);
void SetComponentStateCommand(script::CommandContext& c);
void GetComponentSpaceCommand(script::CommandContext& c);
void SetComponentSpaceCommand(script::CommandContext& c);
void SetComponentChoiceCommand(script::CommandContext& c);
void SetComponentVisibilityCommand(script::CommandContext& c);
void DeleteComponentCommand(script::CommandContext& c);
void SaveFeatureSelectionsCommand(script::CommandContext& c);
void LoadFeatureSelectionsCommand(script::CommandContext& c);

}  // namespace qv::ui
