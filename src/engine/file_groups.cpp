#include "engine/file_groups.h"

namespace qv::engine {

namespace {
constexpr std::string_view kGroupMarker = "NEWHEADER";
}

std::vector<GroupFile> WalkFileGroup(const std::vector<std::string>& table, std::string_view header) {
  std::vector<GroupFile> files;
  // Header ids stand at even positions, each followed by the marker; a file line that
  // happens to equal a header id must not start a group.
  size_t start = table.size();
  for (size_t p = 0; p + 1 < table.size(); p += 2) {
    if (table[p] == header && table[p + 1] == kGroupMarker) {
      start = p;
      break;
    }
  }
  for (size_t q = start + 3; q < table.size(); q += 2) {
    if (table[q] == kGroupMarker) break;  // the next group's header id was at q - 1
    files.push_back({table[q - 1], table[q]});
  }
  return files;
}

}  // namespace qv::engine
