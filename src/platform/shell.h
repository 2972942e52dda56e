#pragma once
// The Windows shell as the install engine and the wizard use it: shortcut files, the
// folder browser, the verbs of a file's context menu (pinning among them) and the
// notices that tell Explorer what changed. Paths are ANSI Windows paths.
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/user_interface.h"

namespace qv::platform {

// How a shortcut starts its program (the SW_ values).
namespace show_command {
inline constexpr int kNormal = 1;
inline constexpr int kMaximized = 3;
inline constexpr int kMinimizedNoActive = 7;
}  // namespace show_command

struct ShellLink {
  std::string target;
  std::string arguments;
  std::string workingFolder;
  std::string description;
  std::string iconFile;
  int iconIndex = 0;
  int showCommand = show_command::kNormal;
  // The application user model id in the shortcut's property store (Windows 7 and
  // later); empty for none.
  std::string appUserModelId;

  bool operator==(const ShellLink&) const = default;
};

// A verb of a file's context menu.
struct ShellVerb {
  std::string name;       // as the menu shows it, with its "&"
  std::string canonical;  // the language-independent name ("open"); empty when it has none
};

// What a change notice tells the shell.
enum class ShellChange {
  Associations,   // file types or their icons changed (no path)
  ItemCreated,
  ItemDeleted,
  ItemUpdated,
  FolderCreated,
  FolderDeleted,
  FolderUpdated,  // the contents of a folder changed
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Writes a shortcut file (.lnk), replacing one that is there. The target need not
  // exist.
  virtual ErrorCode SaveShortcut(const std::string& path, const ShellLink& link) = 0;
  // kErrorFileNotFound when there is no file, kErrorBadFormat when it is no shortcut.
  virtual ErrorCode LoadShortcut(const std::string& path, ShellLink& link) = 0;
  // Gives an existing shortcut an application user model id (empty removes it) and
  // saves it, leaving the rest of it as it was.
  virtual ErrorCode SetShortcutAppId(const std::string& path, const std::string& appUserModelId) = 0;

  // The folder browser, owned by `owner`, with `prompt` above the folders and
  // `startFolder` selected when it exists. The folder chosen (a root keeps its
  // backslash, others have none), or nothing when the user cancelled.
  virtual std::optional<std::string> BrowseForFolder(WindowHandle owner, const std::string& prompt,
                                                     const std::string& startFolder) = 0;

  // The verbs of a file's context menu in their order there. kErrorFileNotFound when
  // the file is missing.
  virtual ErrorCode ListVerbs(const std::string& path, std::vector<ShellVerb>& verbs) = 0;
  // Carries out the first verb whose name is exactly `name` or whose canonical name is
  // `name` (without regard to letter case); kErrorNotFound when the file offers none.
  virtual ErrorCode InvokeVerb(const std::string& path, const std::string& name) = 0;

  // Tells the shell (Explorer's windows, the desktop) what changed.
  virtual void NotifyChange(ShellChange change, const std::string& path) = 0;
};

}  // namespace qv::platform
