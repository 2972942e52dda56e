#pragma once
// The real shell: shortcuts through the shell link object and its property store, the
// system's folder browser, the verbs of a file's context menu and SHChangeNotify. Each
// call initialises COM on its thread for its own length when nobody did, so a worker
// may call too. Free of system headers.
#include "platform/shell.h"

namespace qv::platform::win32 {

class Win32Shell final : public Shell {
 public:
  // Before Windows 7 the shell link has no property store: the application id is not
  // kept (SetShortcutAppId gives kErrorNotSupported).
  ErrorCode SaveShortcut(const std::string& path, const ShellLink& link) override;
  ErrorCode LoadShortcut(const std::string& path, ShellLink& link) override;
  ErrorCode SetShortcutAppId(const std::string& path, const std::string& appUserModelId) override;
  std::optional<std::string> BrowseForFolder(WindowHandle owner, const std::string& prompt,
                                             const std::string& startFolder) override;
  ErrorCode ListVerbs(const std::string& path, std::vector<ShellVerb>& verbs) override;
  ErrorCode InvokeVerb(const std::string& path, const std::string& name) override;
  void NotifyChange(ShellChange change, const std::string& path) override;
};

}  // namespace qv::platform::win32
