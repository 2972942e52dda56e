#pragma once
// The setup's components (the features the user sees) and the user's choice: the lists of
// the feature model, the space figures of the information labels, the feature tree and
// list of a dialog, and the feature selections file, which also holds an installation's
// saved data.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "script/run_state.h"
#include "script/script.h"
#include "script/slots/feature_model.h"
#include "script/variable_store.h"
#include "services/engine_messages.h"

namespace qv::ui {

using script::kPredefinedComponent;

class ComponentModel final : public script::FeatureModel {
 public:
  ComponentModel(platform::Platform& machine, script::VariableStore& store, services::EngineMessages& messages,
                 const script::Script& script);

  // script::FeatureModel.
  void DefineComponent(const std::string& name, const std::string& description, bool selected) override;
  bool IsComponentSelected(const std::string& name) override;
  int64_t RequiredSpace() override;
  int64_t FreeSpace() override;
  int64_t ComponentSize(const std::string& name) override;
  std::string Description(const std::string& name) override;
  std::string FormatSize(int64_t bytes) override;
  std::vector<TreeNode> FeatureTreeNodes() override;
  bool MayChangeFeature(const std::vector<TreeNode>& nodes, size_t index) override;
  void ApplyFeatureAction(const std::vector<TreeNode>& nodes, size_t index, FeatureAction action) override;
  std::vector<std::string> FeatureList(std::vector<std::string>& checked) override;
  std::vector<std::string> ApplyCheckMarks(const std::vector<std::string>& items,
                                           const std::vector<std::string>& checked) override;

  bool Exists(const std::string& name) const { return IndexOf(name) >= 0; }
  // "Set Component State": the state alone, whatever else is said of the component.
  void SetState(const std::string& name, bool selected);
  // "Set Component Space": the first size entry of the name gets the size, or one is added.
  void SetSize(const std::string& name, int64_t size);
  // The locked, hidden and deleted lists: an existing component joins one once ("Set
  // Component Choice" and "Set Component Visibility" with false, "Delete Component");
  // the first entry of the name leaves it (with true; a redefinition undeletes).
  enum class Mark { Locked, Hidden, Deleted };
  void AddMark(Mark mark, const std::string& name);
  void RemoveMark(Mark mark, const std::string& name);
  // A translated component keeps the size recorded under its untranslated name.
  void AddTranslatedSize(const std::string& translated, const std::string& untranslated);

  // Empties every list but the sizes.
  void Clear();
  void StartFirstInstallation() override;
  void SetInstalledBase(int64_t bytes) override { installedBase_ = bytes; }
  // The sum of the sizes of the components selected and not deleted: the installed-size
  // base of a maintenance run, taken after the saved data is loaded.
  int64_t SelectedSize() override;

  // The feature selections file, with the run's saved variables and target platform.
  // `dataFolderLine` is item 10 (empty for "Save Feature Selections"). False when the
  // file cannot be written.
  bool SaveSelections(script::RunState& run, const std::string& path, const std::string& dataFolderLine);
  enum class LoadMode { Merge, SavedData };
  // Nothing happens when the file does not exist. In saved-data mode `previousDataFolder`
  // gets item 10, and the sizes section is taken only `withSizes`.
  void LoadSelections(script::RunState& run, const std::string& path, LoadMode mode,
                      std::string* previousDataFolder = nullptr, bool withSizes = true);
  void LoadSavedData(script::RunState& run, const std::string& path, bool withSizes,
                     std::string* previousDataFolder = nullptr) override {
    LoadSelections(run, path, LoadMode::SavedData, previousDataFolder, withSizes);
  }
  bool SaveSavedData(script::RunState& run, const std::string& path, const std::string& dataFolderLine) override {
    return SaveSelections(run, path, dataFolderLine);
  }
  // The saved-data file rewritten with the current values of its variables.
  void RefreshSavedData(script::RunState& run, const std::string& path) override;

  const std::vector<std::string>& Names() const { return names_; }
  const std::vector<std::string>& States() const { return states_; }

 private:
  int IndexOf(const std::string& name) const;
  // The first size-list line equal to the name; npos when there is none.
  size_t SizeLine(const std::string& name);
  std::vector<std::string>& List(Mark mark);
  static bool Contains(const std::vector<std::string>& list, const std::string& name);
  // The name or one of its ancestors is in the list.
  static bool ContainsWithAncestors(const std::vector<std::string>& list, const std::string& name);
  // A node's state, and with `withSubNodes` that of its sub-nodes whose components are
  // not locked.
  void SetNodeState(const std::vector<TreeNode>& nodes, size_t index, bool withSubNodes, bool selected);
  // Items 11 to 14 of the file.
  std::string VariableLines(script::RunState& run);

  platform::Platform& machine_;
  script::VariableStore& store_;
  services::EngineMessages& messages_;
  const script::Script& script_;
  std::vector<std::string> names_, states_, descriptions_, deleted_, hidden_, locked_;
  // Name and size lines, starting as the script's component sizes.
  std::vector<std::string>& Sizes();
  std::vector<std::string> sizes_;
  bool sizesRead_ = false;
  int64_t installedBase_ = 0;
};

}  // namespace qv::ui
