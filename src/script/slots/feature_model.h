#pragma once
// The setup's components (features) and the user's selection, as the interpreter, the
// bootstrap and the dialogs see them.
#include <cstdint>
#include <string>

namespace qv::script {

class FeatureModel {
 public:
  virtual ~FeatureModel() = default;
  virtual void DefineComponent(const std::string& name, const std::string& description, bool selected) = 0;
  virtual bool IsComponentSelected(const std::string& name) = 0;
  // Bytes the selection needs on the target (may be negative) and bytes free there.
  virtual int64_t RequiredSpace() = 0;
  virtual int64_t FreeSpace() = 0;
};

}  // namespace qv::script
