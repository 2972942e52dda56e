#pragma once
// The change spool: the native changes met while DELAYUNTIL_APPLYCHANGES is true, in the
// order they were met, carried out together by the delayed run of Apply Changes. Each
// entry keeps the target platform current when it was queued; the weight is the
// progress maximum of that run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/change_kinds.h"

namespace qv::engine {

struct SpoolEntry {
  const ChangeKind* change = nullptr;  // its row
  size_t line = 0;                     // its script line
  std::string record;                  // the change record as comma text
  std::string platform = "Win32";      // "Win32", "x64" or "ia64"
};

struct ChangeSpool {
  std::vector<SpoolEntry> entries;
  uint64_t weight = 0;

  void Queue(SpoolEntry entry, uint64_t entryWeight) {
    entries.push_back(std::move(entry));
    weight += entryWeight;
  }
  // The spool as four lines per entry (the command name, line index, record, platform).
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    lines.reserve(entries.size() * 4);
    for (const SpoolEntry& e : entries) {
      lines.emplace_back(e.change->name);
      lines.push_back(std::to_string(e.line));
      lines.push_back(e.record);
      lines.push_back(e.platform);
    }
    return lines;
  }
};

}  // namespace qv::engine
