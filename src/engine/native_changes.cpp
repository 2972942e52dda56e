/*
 * Decides which native log value is kept: an empty value and FALSE (in any case) pass through
 * unchanged, and any other value must be a usable log base path or it is replaced with an empty
 * string.
 */
#include "engine/native_changes.h"

#include "common/text.h"
#include "common/win_path.h"

namespace qv::engine {

bool UsableLogBase(platform::FileSystem& files, const std::string& path) {
  if (!winpath::IsAbsolute(path)) return false;
  const std::string name = winpath::ExtractFileName(path);
  if (name.empty() || name.find_first_of("*?\"<>|/:") != std::string::npos) return false;
  const std::string folder = winpath::ExtractFilePath(path);
  return files.FolderExists(folder);
}

std::string NativeChanges::SwitchNativeLog(const std::string& value) {
  if (value.empty() || text::EqualsNoCase(value, "FALSE")) return value;
  return UsableLogBase(files_, value) ? value : std::string();
}

}  // namespace qv::engine
