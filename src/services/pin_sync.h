#pragma once
// The pin passes of Apply Changes: the shortcuts a setup marked for pinning are pinned
// after it installed them, and those the installed product pinned are unpinned before
// the engine changes them.
//
//   // before the engine work: what the installed product pinned
//   services::RunPinPass(machine, engine.ShortcutAppIds(), engine.LoadedPinRecords(), services::PinPass::kUnpin, trace);
//   // after a successful install: this run's shortcuts
//   services::RunPinPass(machine, engine.ShortcutAppIds(), engine.PinRecords(), services::PinPass::kPin, trace);
//
// Run on the main thread (the pins go through the shell's verbs on the calling thread).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "services/shell_pinning.h"

namespace qv::services {

// A pin record: shortcut file "|" pin flags "|" target. The flags are letters: "7" asks
// for a taskbar pin, "X" for a Start menu pin.
struct PinRecord {
  std::string shortcut;
  std::string flags;
  std::string target;

  bool Taskbar() const { return flags.find('7') != std::string::npos; }
  bool StartMenu() const { return flags.find('X') != std::string::npos; }
  // The record as a line of a pin record file.
  std::string Line() const { return shortcut + "|" + flags + "|" + target; }
  bool operator==(const PinRecord&) const = default;
};

// The record of one line; nothing for a line without the "|" after the shortcut. A line
// without the second "|" has no target.
std::optional<PinRecord> ParsePinRecord(std::string_view line);

// A shortcut and the application user model id it is to carry.
struct ShortcutAppId {
  std::string shortcut;
  std::string appId;
  bool operator==(const ShortcutAppId&) const = default;
};

// Gives each shortcut its id in its property store and saves it. A shortcut that is
// missing, or a system that keeps no ids (before Windows 7), is passed over.
void ApplyShortcutAppIds(platform::Platform& machine, const std::vector<ShortcutAppId>& shortcutAppIds);

enum class PinPass { kPin, kUnpin };

// What a pass did with one record: the record as its line and the pin status
// (pin_status::).
struct PinPassResult {
  std::string record;
  std::string status;
};

// One pass: first ApplyShortcutAppIds, then every record whose flags are not empty is
// pinned (kPin) or unpinned (kUnpin) with PinShortcut: on the taskbar for "7", on the
// Start menu for "X", with the record's target as the alternate file. `report` sees each
// verb tried. Records with empty flags are passed over (and not in the result). Never
// throws.
std::vector<PinPassResult> RunPinPass(platform::Platform& machine, const std::vector<ShortcutAppId>& shortcutAppIds,
                                      const std::vector<PinRecord>& records, PinPass pass,
                                      const PinVerbReport& report = {});

}  // namespace qv::services
