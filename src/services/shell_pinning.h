#pragma once
// Pinning a shortcut to the taskbar and the Start menu, and unpinning it, through the
// shell's own verbs: the verbs of the shortcut's context menu are compared with the
// shell's localized texts for "pin to taskbar" and the like (read from shell32's string
// resources, in every user-interface language the system has), and the matching one is
// carried out. Where the shortcut offers no such verb, its target (the alternate file)
// is pinned in its place and the pinned item renamed after the shortcut.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace qv::services {

// The outcome of one pin request.
namespace pin_status {
inline constexpr std::string_view kNoFile = "FILE";  // neither the shortcut nor the alternate file exists
inline constexpr std::string_view kDone = "";        // every part asked for is done
inline constexpr std::string_view kFailed = "FAIL";  // a part could not be done, not even through the alternate file
inline constexpr std::string_view kException = "EXCEPT";  // the request ended on an exception
}  // namespace pin_status

// Each verb of a context menu as the request looks at it: its name as the menu shows it,
// its position (1 for the first) and the number of verbs of that menu. For the trace.
using PinVerbReport = std::function<void(const std::string& verb, size_t position, size_t count)>;

// Pins (pin true) or unpins (pin false) `shortcut` on the taskbar and/or the Start menu.
// `alternate` is the shortcut's target, used when the shortcut itself offers no verb;
// it may be empty. A part counts as done where the system has no such pin (the taskbar
// before Windows 7, the Start menu before XP). Runs on the calling thread; the shell
// calls set up COM for themselves. Never throws: the status tells what happened.
std::string PinShortcut(platform::Platform& machine, const std::string& shortcut, const std::string& alternate,
                        bool taskbar, bool startMenu, bool pin, const PinVerbReport& report = {});

// The shell's texts of the four verbs, sorted, without duplicates.
struct PinVerbTexts {
  std::vector<std::string> pinToTaskbar;        // shell32 string 5386
  std::vector<std::string> unpinFromTaskbar;    // 5387
  std::vector<std::string> pinToStartMenu;      // 5381
  std::vector<std::string> unpinFromStartMenu;  // 5382
};

// From Vista on from every "shell32.dll.mui" in the language folders of the system
// folder (one per user-interface language installed); before Vista from the system
// folder's "shell32.dll".
PinVerbTexts ReadPinVerbTexts(platform::Platform& machine);

// A menu's verb is a candidate's when the texts are equal without regard to letter case,
// or, failing that, once every "&" is taken out of both.
bool VerbMatches(std::string_view verb, const std::vector<std::string>& candidates);

// The folders of the pinned items: below the user's Quick Launch folder,
// "User Pinned\TaskBar\" and "User Pinned\StartMenu\".
std::string PinnedTaskbarFolder(platform::Platform& machine);
std::string PinnedStartMenuFolder(platform::Platform& machine);

}  // namespace qv::services
