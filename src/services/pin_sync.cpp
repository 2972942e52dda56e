/*
 * Turns pin record lines into records and runs one pin or unpin pass over them. The shortcuts
 * first get their app ids, then each record with flags goes through PinShortcut, and the pass
 * returns each such record's line with the status it got.
 */
#include "services/pin_sync.h"

namespace qv::services {

std::optional<PinRecord> ParsePinRecord(std::string_view line) {
  // Paths hold no "|", so the first two separate the fields.
  size_t first = line.find('|');
  if (first == std::string_view::npos) return std::nullopt;
  PinRecord record;
  record.shortcut = std::string(line.substr(0, first));
  // For "C:\\a.lnk|7" no second bar is found, so flags is "7" and target stays empty.
  size_t second = line.find('|', first + 1);
  if (second == std::string_view::npos) {
    record.flags = std::string(line.substr(first + 1));
  } else {
    // The length second - first - 1 keeps both bars out of the flags.
    record.flags = std::string(line.substr(first + 1, second - first - 1));
    record.target = std::string(line.substr(second + 1));
  }
  return record;
}

void ApplyShortcutAppIds(platform::Platform& machine, const std::vector<ShortcutAppId>& shortcutAppIds) {
  for (const ShortcutAppId& id : shortcutAppIds) {
    try {
      machine.ShellOps().SetShortcutAppId(id.shortcut, id.appId);
    } catch (...) {
      // One shortcut the shell cannot change does not keep the others from their ids.
    }
  }
}

std::vector<PinPassResult> RunPinPass(platform::Platform& machine, const std::vector<ShortcutAppId>& shortcutAppIds,
                                      const std::vector<PinRecord>& records, PinPass pass,
                                      const PinVerbReport& report) {
  // The ids go on before any pin, so that each pinned item is the shortcut as it carries its id.
  ApplyShortcutAppIds(machine, shortcutAppIds);
  std::vector<PinPassResult> results;
  for (const PinRecord& record : records) {
    if (record.flags.empty()) continue;
    results.push_back({record.Line(), PinShortcut(machine, record.shortcut, record.target, record.Taskbar(),
                                                  record.StartMenu(), pass == PinPass::kPin, report)});
  }
  return results;
}

}  // namespace qv::services
