#pragma once
// The setup's components (features) and the user's selection, as the interpreter, the
// bootstrap and the dialogs see them.
#include <cstdint>
#include <string>
#include <vector>

namespace qv::script {

struct RunState;

// The component the bootstrap defines for the part of the product in no author's
// component; never shown, counted in the required space.
inline constexpr const char* kPredefinedComponent = "KORV-PREDEF-COMPONENT";

class FeatureModel {
 public:
  // A node of the feature tree: its text, its depth (0 at the top) and the component it
  // stands for (its place in the definition order, from 1; 0 for a node that only
  // holds sub-components), with that component's state.
  struct TreeNode {
    std::string text;
    size_t depth = 0;
    int component = 0;
    bool selected = false;
    bool operator==(const TreeNode&) const = default;
  };
  // The four actions of the feature tree's popup menu.
  enum class FeatureAction { InstallWithSubFeatures, InstallOnly, NotWithSubFeatures, NotOnly };

  virtual ~FeatureModel() = default;
  virtual void DefineComponent(const std::string& name, const std::string& description, bool selected) = 0;
  virtual bool IsComponentSelected(const std::string& name) = 0;
  // Bytes the selection needs on the target (may be negative) and bytes free there.
  virtual int64_t RequiredSpace() = 0;
  virtual int64_t FreeSpace() = 0;
  virtual int64_t ComponentSize(const std::string& name) = 0;
  virtual std::string Description(const std::string& name) = 0;
  // "1,205 KB" and the like, in the engine's unit words.
  virtual std::string FormatSize(int64_t bytes) = 0;

  // The feature tree of a dialog, depth first.
  virtual std::vector<TreeNode> FeatureTreeNodes() = 0;
  // The popup opens only on a node whose component the user may change: one that stands
  // for a component that is not locked, itself or through an ancestor.
  virtual bool MayChangeFeature(const std::vector<TreeNode>& nodes, size_t index) = 0;
  // A popup action on a node of `nodes` (as FeatureTreeNodes gave them).
  virtual void ApplyFeatureAction(const std::vector<TreeNode>& nodes, size_t index, FeatureAction action) = 0;
  // The feature tree as lines, the depth in leading tabs.
  std::vector<std::string> FeatureTree() {
    std::vector<std::string> lines;
    for (const TreeNode& n : FeatureTreeNodes()) lines.push_back(std::string(n.depth, '\t') + n.text);
    return lines;
  }
  // The feature list of a dialog, with the items to check.
  virtual std::vector<std::string> FeatureList(std::vector<std::string>& checked) = 0;
  // The user checked or unchecked items of the feature list: the states follow (locked
  // components keep theirs); the items to check now.
  virtual std::vector<std::string> ApplyCheckMarks(const std::vector<std::string>& items,
                                                   const std::vector<std::string>& checked) = 0;

  // ---- an installation's saved data (the feature selections file in its engine cache)
  // A first installation: every list emptied but the sizes, the predefined component
  // selected, the installed-size base 0.
  virtual void StartFirstInstallation() = 0;
  // Loads a saved-data file as it stands, appended to the lists (nothing happens when
  // there is none); its sizes section is skipped unless `withSizes`. The data folder
  // line goes to `previousDataFolder` when given.
  virtual void LoadSavedData(RunState& run, const std::string& path, bool withSizes,
                             std::string* previousDataFolder = nullptr) = 0;
  // Writes the whole file; false when it cannot be written.
  virtual bool SaveSavedData(RunState& run, const std::string& path, const std::string& dataFolderLine) = 0;
  // Rewrites an existing file with the current values of its variables.
  virtual void RefreshSavedData(RunState& run, const std::string& path) = 0;
  // The size of the components selected and not deleted, and the installed-size base
  // that the required space is counted against.
  virtual int64_t SelectedSize() = 0;
  virtual void SetInstalledBase(int64_t bytes) = 0;
};

}  // namespace qv::script
