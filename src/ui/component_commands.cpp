/*
 * Script commands that act on the component list through the ComponentModel the slots hold as
 * their features object: defining components, reading and setting selection and size, marking
 * components locked, hidden or deleted, and saving or loading the selections. Name parameters pass
 * through translation and then variable expansion, so components are looked up by their names in
 * the active language.
 */
#include "ui/component_commands.h"

#include "common/engine_error.h"
#include "common/text.h"
#include "script/system_command_scope.h"
#include "ui/component_model.h"

namespace qv::ui {

namespace {

// The slots' features object must be a ComponentModel; static_cast does not check it.
ComponentModel& Model(script::CommandContext& c) { return static_cast<ComponentModel&>(c.Slots().Features()); }

// A name parameter: translated (when a language is active), then expanded.
std::string Name(script::CommandContext& c, int k, int slot) { return c.Store().ExpandVariables(c.Localized(k, slot)); }

// Flags are taken as written.
bool Flag(script::CommandContext& c, int k) { return script::IsTrue(c.Param(k)); }

}  // namespace

void DefineComponentCommand(script::CommandContext& c) {
  ComponentModel& model = Model(c);
  // Parameter 1 under translation slot 1 is the name, parameter 3 under slot 2 the description,
  // and parameter 2 the flag passed to DefineComponent.
  const std::string name = Name(c, 1, 1);
  const std::string description = Name(c, 3, 2);
  // A translated component keeps the size recorded under its untranslated name.
  const std::string untranslated = c.Expanded(1);
  if (name != untranslated) model.AddTranslatedSize(name, untranslated);
  model.DefineComponent(name, description, Flag(c, 2));
}

void GetComponentStateCommand(script::CommandContext& c) {
  // TRUE or FALSE goes into the variable named by parameter 2, taken as written.
  c.SetResult(c.Param(2), Model(c).IsComponentSelected(Name(c, 1, 1)) ? "TRUE" : "FALSE");
}

void SetComponentStateCommand(script::CommandContext& c) { Model(c).SetState(Name(c, 1, 1), Flag(c, 2)); }

void GetComponentSpaceCommand(script::CommandContext& c) {
  ComponentModel& model = Model(c);
  const std::string name = Name(c, 1, 1);
  // An empty name gives the model's RequiredSpace instead of one component's size.
  c.SetResult(c.Param(2), std::to_string(name.empty() ? model.RequiredSpace() : model.ComponentSize(name)));
}

void SetComponentSpaceCommand(script::CommandContext& c) {
  int64_t size = 0;
  // A size that does not parse as an integer is dropped without an error, and then the name is not
  // evaluated at all.
  if (text::ParseInt64(c.Expanded(2), size)) Model(c).SetSize(Name(c, 1, 1), size);
}

namespace {

// True takes the component off the list, false puts it on.
void MarkByFlag(script::CommandContext& c, ComponentModel::Mark mark) {
  // With Locked, TRUE takes the component off the locked list and FALSE puts it on; Hidden works
  // the same way.
  if (Flag(c, 2))
    Model(c).RemoveMark(mark, Name(c, 1, 1));
  else
    Model(c).AddMark(mark, Name(c, 1, 1));
}

}  // namespace

void SetComponentChoiceCommand(script::CommandContext& c) { MarkByFlag(c, ComponentModel::Mark::Locked); }

void SetComponentVisibilityCommand(script::CommandContext& c) { MarkByFlag(c, ComponentModel::Mark::Hidden); }

void DeleteComponentCommand(script::CommandContext& c) {
  // Deleting only adds the Deleted mark; no flag takes it off again.
  Model(c).AddMark(ComponentModel::Mark::Deleted, Name(c, 1, 1));
}

void SaveFeatureSelectionsCommand(script::CommandContext& c) {
  const std::string path = c.Expanded(1);
  // Redirection for the run's target platform and registry view lasts for the save; the path is
  // expanded, not normalized.
  script::SystemCommandScope scope(c.Machine(), c.Run().targetPlatform, c.Run().registryView,
                                   script::ScopeSteps::kRedirectionOnly);
  // Unlike the load below, a failed save stops the script with an EngineError naming the path.
  if (!Model(c).SaveSelections(c.Run(), path, ""))
    throw EngineError("The feature selections cannot be written to " + path);
}

void LoadFeatureSelectionsCommand(script::CommandContext& c) {
  const std::string path = c.Expanded(1);
  script::SystemCommandScope scope(c.Machine(), c.Run().targetPlatform, c.Run().registryView,
                                   script::ScopeSteps::kRedirectionOnly);
  // Nothing here checks the outcome of the load.
  Model(c).LoadSelections(c.Run(), path, ComponentModel::LoadMode::Merge);
}

}  // namespace qv::ui
