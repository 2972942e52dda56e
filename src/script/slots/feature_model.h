#pragma once
// The setup's components (features) and the user's selection, as the interpreter, the
// bootstrap and the dialogs see them.
#include <cstdint>
#include <string>
#include <vector>

namespace qv::script {

class FeatureModel {
 public:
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

  // The feature tree of a dialog: one line a node, its depth in leading tabs.
  virtual std::vector<std::string> FeatureTree() = 0;
  // The feature list of a dialog, with the items to check.
  virtual std::vector<std::string> FeatureList(std::vector<std::string>& checked) = 0;
  // The user checked or unchecked items of the feature list: the states follow (locked
  // components keep theirs); the items to check now.
  virtual std::vector<std::string> ApplyCheckMarks(const std::vector<std::string>& items,
                                                   const std::vector<std::string>& checked) = 0;
};

}  // namespace qv::script
