#pragma once
// The shell of a simulated machine.
//
// A shortcut is a text file on the simulated disk: a first line that names it, then one
// "Field=value" line per field, with "%", CR and LF written as %25, %0D and %0A. It is
// not the binary format of Windows, but it keeps every field and is read back by
// LoadShortcut; any other file is no shortcut. The application user model id is kept
// from Windows 7 on, as the shell's property store keeps it.
//
// Files offer the verb "&Open", and programs (.exe) and shortcuts to programs the pin
// verbs of their Windows: the Start menu from XP on, the taskbar from 7 on. Pinning
// puts a shortcut named after the file into the pinned-items folder below the user's
// Quick Launch folder, unpinning removes it, and what is there decides which of the two
// verbs a file offers. The verbs are shown in English unless a test gives the shell the
// texts of another user-interface language; a file the shell is told to refuse offers
// no pin verb at all (as Windows refuses some shortcuts). Every verb carried out and
// every change notice is recorded.
//
// The folder browser is a prompt of the headless user (UiKind::Prompt, matched against
// the prompt text): the answer's value is the folder chosen (it must exist) and the code
// kIdCancel cancels. Without an answer the user presses Enter, which takes the start
// folder when it exists and cancels otherwise.
#include <mutex>
#include <string>
#include <vector>

#include "platform/os_info.h"
#include "platform/shell.h"
#include "platform/sim/sim_file_system.h"
#include "platform/sim/sim_user_interface.h"

namespace qv::platform::sim {

struct SimShellVerbCall {
  std::string path;
  std::string verb;  // the name as the menu shows it
};

// The pin verbs as the context menu shows them.
struct SimPinVerbTexts {
  std::string pinToTaskbar;
  std::string unpinFromTaskbar;
  std::string pinToStartMenu;
  std::string unpinFromStartMenu;
};

struct SimShellNotice {
  ShellChange change;
  std::string path;
};

class SimShell : public Shell {
 public:
  SimShell(SimFileSystem& files, SimUserInterface& ui, OsInfo& os);

  ErrorCode SaveShortcut(const std::string& path, const ShellLink& link) override;
  ErrorCode LoadShortcut(const std::string& path, ShellLink& link) override;
  // A shortcut file's contents read as LoadShortcut reads them; false for another file.
  static bool ParseShortcut(std::string_view bytes, ShellLink& link);
  ErrorCode SetShortcutAppId(const std::string& path, const std::string& appUserModelId) override;
  std::optional<std::string> BrowseForFolder(WindowHandle owner, const std::string& prompt,
                                             const std::string& startFolder) override;
  ErrorCode ListVerbs(const std::string& path, std::vector<ShellVerb>& verbs) override;
  ErrorCode InvokeVerb(const std::string& path, const std::string& name) override;
  void NotifyChange(ShellChange change, const std::string& path) override;

  // The menu texts of the pin verbs (the English ones at first).
  void SetPinVerbTexts(SimPinVerbTexts texts);
  // The file offers no pin verb from now on.
  void RefusePinning(const std::string& path);

  std::vector<SimShellVerbCall> VerbCalls() const;
  std::vector<SimShellNotice> Notices() const;
  // The folders of the pinned items ("...\User Pinned\TaskBar\" and "...\StartMenu\").
  std::string PinnedTaskbarFolder();
  std::string PinnedStartMenuFolder();

  // The verb texts of the simulated (English) shell.
  static constexpr const char* kOpenVerb = "&Open";
  static constexpr const char* kPinToTaskbar = "Pin to Tas&kbar";
  static constexpr const char* kUnpinFromTaskbar = "Unpin from Tas&kbar";
  static constexpr const char* kPinToStartMenu = "P&in to Start Menu";
  static constexpr const char* kUnpinFromStartMenu = "Unp&in from Start Menu";

 private:
  bool KeepsAppId();
  bool Pinnable(const std::string& path);

  SimFileSystem& files_;
  SimUserInterface& ui_;
  OsInfo& os_;
  mutable std::mutex mutex_;
  std::vector<SimShellVerbCall> verbCalls_;
  std::vector<SimShellNotice> notices_;
  SimPinVerbTexts pinVerbs_{kPinToTaskbar, kUnpinFromTaskbar, kPinToStartMenu, kUnpinFromStartMenu};
  std::vector<std::string> refused_;  // full paths
};

}  // namespace qv::platform::sim
