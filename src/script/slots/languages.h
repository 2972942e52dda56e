#pragma once
// The setup author's texts in the chosen language: line parameters and localization
// variables through the script's translation tables, selected by LANGUAGE.
#include <string>

namespace qv::script {

class Languages {
 public:
  virtual ~Languages() = default;
  // Parameter text of the line with command id `id` in translation slot `slot`; the text
  // itself when no language is active or the tables lack it.
  virtual std::string LocalizeParameter(const std::string& text, const std::string& id, int slot) = 0;
  // The text of a localization variable, kept under its own key.
  virtual std::string LocalizeVariable(const std::string& name, const std::string& text) = 0;
  // LANGUAGE holds a value not loaded yet: its tables (and the engine messages that come
  // with the language) are loaded. The interpreter calls it before the line runs.
  virtual void LanguageChanged(const std::string& language) = 0;
  // A dialog text (owner: dialog file name "." control name) in the active language;
  // empty when the tables lack it.
  virtual std::string LocalizeDialogText(const std::string& owner, const std::string& text) = 0;
};

}  // namespace qv::script
