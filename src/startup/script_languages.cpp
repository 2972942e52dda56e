/*
 * Localizes script texts from line tables in the support folder. On each language change it
 * reloads a map table, the chosen language's translations, the original texts and the product's
 * .mtx key list. All are indexed by line, so one line number lines up across them. A key's line is
 * found through an upper-cased index of its first occurrence. Parameters and variables go through
 * the LOCMODE rules, while dialog texts are matched by owner and key.
 */
#include "startup/script_languages.h"

#include "common/text.h"
#include "script/variable_commands.h"

namespace qv::startup {

ScriptLanguages::ScriptLanguages(platform::FileSystem& files, const script::Script& script,
                                 services::EngineMessages& messages, const services::StartupValues& startup,
                                 std::string userLanguage)
    : files_(files),
      script_(script),
      messages_(messages),
      startup_(startup),
      userLanguage_(std::move(userLanguage)) {}

std::vector<std::string> ScriptLanguages::ReadTable(const std::string& name) const {
  std::string bytes;
  if (files_.ReadWholeFile(startup_.supportFolder + name, bytes) != platform::kSuccess) return {};
  return text::SplitLines(bytes);
}

// Failures are not errors here: a table that cannot be read leaves the texts as written.
void ScriptLanguages::LanguageChanged(const std::string& language) {
  map_ = ReadTable("translations.Map");
  translated_ = ReadTable("translations." + language);
  original_ = ReadTable("translations.Original");
  keys_ = ReadTable(script_.Sections().productTitle + ".mtx");
  firstLineOfKey_.clear();
  // emplace does not overwrite, so a key listed twice keeps its first line. Upper-casing makes the
  // lookup in LocalizeParameter ignore case.
  for (size_t i = 0; i < keys_.size(); ++i) firstLineOfKey_.emplace(text::UpperCase(keys_[i]), i);
  services::LoadLanguageFile(messages_, files_, startup_.supportFolder + "shared.translations." + language,
                             userLanguage_);
}

std::string ScriptLanguages::LocalizeParameter(const std::string& text, const std::string& key, int slot) {
  // An empty key list returns the text as written. That happens before the first LanguageChanged
  // or when the .mtx table is missing.
  if (keys_.empty()) return text;
  std::string mode = script_.ExpandCompilerVariables("#LOCMODE#");
  // If the compiler variable is left unexpanded, the mode falls back to NEWONLY.
  if (mode == "#LOCMODE#") mode = "NEWONLY";
  // In VARSONLY mode a key is localized only when it contains both CODEGEAR$ and $CODEGEAR; if
  // either one is absent, the text is returned as written.
  if (text::EqualsNoCase(mode, "VARSONLY") &&
      (key.find("CODEGEAR$") == std::string::npos || key.find("$CODEGEAR") == std::string::npos))
    return text;
  auto found = firstLineOfKey_.find(text::UpperCase(key));
  if (found == firstLineOfKey_.end()) return text;
  const size_t line = found->second + size_t(slot > 0 ? slot - 1 : 0);
  // A text edited after it was translated shows as edited.
  if (text::EqualsNoCase(mode, "NEWONLY") && (line >= original_.size() || original_[line] != text)) return text;
  if (line >= translated_.size()) return text;
  // A translated line may itself hold compiler variables, so it is expanded before it is returned.
  return script_.ExpandCompilerVariables(translated_[line]);
}

std::string ScriptLanguages::LocalizeVariable(const std::string& name, const std::string& text) {
  return LocalizeParameter(text, script::LocalizationKey(name), 1);
}

std::string ScriptLanguages::LocalizeDialogText(const std::string& owner, const std::string& text) {
  // A linear scan that stops at the shorter of the map and key tables. A match with no translated
  // line gives an empty string, which is the same result as no match at all.
  for (size_t i = 0; i < map_.size() && i < keys_.size(); ++i)
    if (text::EqualsNoCase(map_[i], owner) && text::EqualsNoCase(keys_[i], text))
      return i < translated_.size() ? translated_[i] : std::string();
  return {};
}

}  // namespace qv::startup
