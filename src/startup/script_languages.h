#pragma once
// The setup author's texts in the language LANGUAGE names: the line-aligned translation
// tables of the support folder ("translations.Map", "translations.Original",
// "translations." + language and the key table, the product title + ".mtx"), loaded
// whenever LANGUAGE takes a new value, together with the engine messages that come with
// the language ("shared.translations." + language).
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "script/script.h"
#include "script/slots/languages.h"
#include "services/engine_messages.h"
#include "services/startup_values.h"

namespace qv::startup {

class ScriptLanguages final : public script::Languages {
 public:
  // The tables are read from the support folder of `startup` when a language is loaded.
  ScriptLanguages(platform::FileSystem& files, const script::Script& script, services::EngineMessages& messages,
                  const services::StartupValues& startup, std::string userLanguage);

  std::string LocalizeParameter(const std::string& text, const std::string& key, int slot) override;
  std::string LocalizeVariable(const std::string& name, const std::string& text) override;
  void LanguageChanged(const std::string& language) override;

  std::string LocalizeDialogText(const std::string& owner, const std::string& text) override;

 private:
  std::vector<std::string> ReadTable(const std::string& name) const;

  platform::FileSystem& files_;
  const script::Script& script_;
  services::EngineMessages& messages_;
  const services::StartupValues& startup_;
  const std::string userLanguage_;
  std::vector<std::string> map_, keys_, original_, translated_;
  // The first line of each key, its letter case folded.
  std::unordered_map<std::string, size_t> firstLineOfKey_;
};

}  // namespace qv::startup
