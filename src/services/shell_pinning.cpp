/*
 * Pins or unpins a shortcut through the shell's context-menu verbs, compared with the localized
 * texts ReadPinVerbTexts collects from shell32's string resources. PinShortcut builds one
 * PinRequest per call. Its Run checks the files and the system version, then carries out the
 * matching verbs. Parts left open go to Fallback, which runs the same request on the alternate
 * file and renames the pinned items between the alternate's name and the shortcut's.
 */
#include "services/shell_pinning.h"

#include <algorithm>

#include "common/text.h"
#include "common/win_path.h"

namespace qv::services {
namespace {

namespace shell32_string {
inline constexpr uint32_t kPinToStartMenu = 5381;
inline constexpr uint32_t kUnpinFromStartMenu = 5382;
inline constexpr uint32_t kPinToTaskbar = 5386;
inline constexpr uint32_t kUnpinFromTaskbar = 5387;
}  // namespace shell32_string

bool AtLeast(const platform::OsVersion& v, uint32_t major, uint32_t minor) {
  // AtLeast on version 6.0 with (6, 1) is false, so Vista has no taskbar pin.
  return v.major > major || (v.major == major && v.minor >= minor);
}

bool Exists(platform::Platform& machine, const std::string& path) {
  // An empty path counts as missing without asking the file system; a request with no alternate
  // thereby has no fallback.
  return !path.empty() && machine.Files().FileExists(path);
}

std::string WithoutAmpersands(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '&') out += c;
  return out;
}

void SortUnique(std::vector<std::string>& texts) {
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

// The user's Quick Launch folder, where the shell keeps the pinned items: the AppData
// shell folder as the registry names it.
std::string QuickLaunchFolder(platform::Platform& machine) {
  platform::RegValue value;
  std::string appData;
  if (machine.Reg().ReadValue(platform::RegRoot::CurrentUser,
                              "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "AppData", value,
                              platform::RegView::Default) == platform::kSuccess)
    appData = value.AsString();
  if (appData.empty()) appData = machine.Os().ShellFolder(platform::csidl::kAppData);
  return winpath::IncludeTrailingBackslash(appData) + "Microsoft\\Internet Explorer\\Quick Launch\\";
}

// One request, with the parts still to do.
class PinRequest {
 public:
  PinRequest(platform::Platform& machine, bool pin, const PinVerbReport& report)
      : machine_(machine), pin_(pin), report_(report) {}

  struct Outcome {
    std::string status;
    bool allDone = false;
  };

  Outcome Run(const std::string& file, const std::string& alternate, bool taskbar, bool startMenu) {
    if (!Exists(machine_, file) && !Exists(machine_, alternate)) return {std::string(pin_status::kNoFile), false};
    const platform::OsVersion v = machine_.Os().Version();
    // A part not asked for, or one the system lacks (taskbar before 6.1, Start menu before 5.1),
    // starts out done.
    bool taskbarDone = !taskbar || !AtLeast(v, 6, 1);
    bool startMenuDone = !startMenu || !AtLeast(v, 5, 1);
    if (taskbarDone && startMenuDone) return {std::string(pin_status::kDone), true};

    const PinVerbTexts& texts = Texts();
    const auto& taskbarVerbs = pin_ ? texts.pinToTaskbar : texts.unpinFromTaskbar;
    const auto& startMenuVerbs = pin_ ? texts.pinToStartMenu : texts.unpinFromStartMenu;
    std::vector<platform::ShellVerb> verbs;
    // A shortcut whose verbs cannot be listed is treated as offering none, and goes straight on to
    // the fallback when the alternate exists.
    if (machine_.ShellOps().ListVerbs(file, verbs) != platform::kSuccess) verbs.clear();
    // The loop stops as soon as both parts are done, so later verbs are neither reported nor
    // compared.
    for (size_t i = 0; i < verbs.size() && !(taskbarDone && startMenuDone); ++i) {
      const std::string& name = verbs[i].name;
      if (report_) report_(name, i + 1, verbs.size());
      // One verb serves one part: carrying it out twice would take back what it did.
      if (!startMenuDone && VerbMatches(name, startMenuVerbs)) {
        machine_.ShellOps().InvokeVerb(file, name);
        startMenuDone = true;
      } else if (!taskbarDone && VerbMatches(name, taskbarVerbs)) {
        machine_.ShellOps().InvokeVerb(file, name);
        taskbarDone = true;
      }
    }
    if (taskbarDone && startMenuDone) return {std::string(pin_status::kDone), true};
    // With no alternate file there is nothing to fall back on, and the open parts fail.
    if (!Exists(machine_, alternate)) return {std::string(pin_status::kFailed), false};
    return Fallback(file, alternate, !taskbarDone, !startMenuDone);
  }

 private:
  // The alternate file pinned (or unpinned) in the shortcut's place, for the parts still
  // open. The shell names a pinned item after the file pinned; renaming it after the
  // shortcut lets the pin show the shortcut's name, and the unpin find it again.
  Outcome Fallback(const std::string& shortcut, const std::string& alternate, bool taskbar, bool startMenu) {
    std::vector<std::string> folders;
    // Only the open parts' folders are renamed, so an item in a part already done keeps its name.
    if (taskbar) folders.push_back(PinnedTaskbarFolder(machine_));
    if (startMenu) folders.push_back(PinnedStartMenuFolder(machine_));
    const std::string shortcutItem = winpath::BaseName(shortcut) + ".lnk";
    const std::string alternateItem = winpath::BaseName(alternate) + ".lnk";
    // For an unpin, the item must carry the alternate's name again before the alternate's unpin
    // verb can find it. For a pin, the shell names the new item after the alternate, so the rename
    // comes after the run.
    if (!pin_) RenameItems(folders, shortcutItem, alternateItem);
    // The alternate file's status is the request's.
    Outcome outcome = Run(alternate, "", taskbar, startMenu);
    if (pin_) RenameItems(folders, alternateItem, shortcutItem);
    return outcome;
  }

  void RenameItems(const std::vector<std::string>& folders, const std::string& from, const std::string& to) {
    // Equal names, ignoring case, need no move, as when the shortcut and its target share a base
    // name.
    if (text::EqualsNoCase(from, to)) return;
    for (const auto& folder : folders)
      if (machine_.Files().FileExists(folder + from)) machine_.Files().MoveFileTo(folder + from, folder + to);
  }

  const PinVerbTexts& Texts() {
    // The texts are read on first use only, so the fallback's inner run on this same request
    // reuses them.
    if (!textsRead_) {
      texts_ = ReadPinVerbTexts(machine_);
      textsRead_ = true;
    }
    return texts_;
  }

  platform::Platform& machine_;
  const bool pin_;
  const PinVerbReport& report_;
  bool textsRead_ = false;
  PinVerbTexts texts_;
};

}  // namespace

std::string PinnedTaskbarFolder(platform::Platform& machine) {
  return QuickLaunchFolder(machine) + "User Pinned\\TaskBar\\";
}

std::string PinnedStartMenuFolder(platform::Platform& machine) {
  return QuickLaunchFolder(machine) + "User Pinned\\StartMenu\\";
}

bool VerbMatches(std::string_view verb, const std::vector<std::string>& candidates) {
  // An exact comparison ignoring case comes first; only then are ampersands stripped from both
  // sides. "Pin to &Taskbar" misses "Pin to Tas&kbar" at first, but both become "Pin to Taskbar".
  // "&" strips to an empty text and matches no candidate with text.
  for (const auto& c : candidates)
    if (text::EqualsNoCase(verb, c)) return true;
  // The accelerator's "&" may sit elsewhere in the menu than in the resource.
  const std::string bare = WithoutAmpersands(verb);
  for (const auto& c : candidates)
    if (text::EqualsNoCase(bare, WithoutAmpersands(c))) return true;
  return false;
}

PinVerbTexts ReadPinVerbTexts(platform::Platform& machine) {
  PinVerbTexts texts;
  const std::string system = winpath::IncludeTrailingBackslash(machine.Os().SystemFolder());
  std::vector<std::string> modules;
  if (machine.Os().Version().major >= 6) {
    // Windows keeps each user-interface language's resources in a folder named after
    // the language ("en-US\", "de-DE\") in the system folder.
    std::vector<platform::DirEntry> entries;
    // Only subfolders holding a shell32.dll.mui become modules. A failed listing leaves none, and
    // then every list stays empty.
    if (machine.Files().ListFolder(system, entries) == platform::kSuccess)
      for (const auto& e : entries)
        if ((e.attributes & platform::attr::kDirectory) &&
            machine.Files().FileExists(system + e.name + "\\shell32.dll.mui"))
          modules.push_back(system + e.name + "\\shell32.dll.mui");
  } else {
    modules.push_back(system + "shell32.dll");
  }
  for (const auto& module : modules) {
    auto read = [&](uint32_t id, std::vector<std::string>& into) {
      std::string text;
      // A missing or empty string is skipped, so a module without a text adds no empty candidate.
      if (machine.Os().ReadStringResource(module, id, text) && !text.empty()) into.push_back(text);
    };
    read(shell32_string::kPinToTaskbar, texts.pinToTaskbar);
    read(shell32_string::kUnpinFromTaskbar, texts.unpinFromTaskbar);
    read(shell32_string::kPinToStartMenu, texts.pinToStartMenu);
    read(shell32_string::kUnpinFromStartMenu, texts.unpinFromStartMenu);
  }
  for (auto* list : {&texts.pinToTaskbar, &texts.unpinFromTaskbar, &texts.pinToStartMenu, &texts.unpinFromStartMenu})
    SortUnique(*list);
  return texts;
}

std::string PinShortcut(platform::Platform& machine, const std::string& shortcut, const std::string& alternate,
                        bool taskbar, bool startMenu, bool pin, const PinVerbReport& report) {
  // Any exception, including one thrown by report, becomes kException.
  try {
    return PinRequest(machine, pin, report).Run(shortcut, alternate, taskbar, startMenu).status;
  } catch (...) {
    return std::string(pin_status::kException);
  }
}

}  // namespace qv::services
