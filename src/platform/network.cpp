/*
 * Looks up a header by name in a header text, one line at a time.
 */
#include "platform/network.h"

#include "common/text.h"

namespace qv::platform {

std::optional<std::string> HeaderValue(std::string_view headers, std::string_view name) {
  for (const auto& line : text::SplitLines(headers)) {
    size_t colon = line.find(':');
    // A line without a colon, such as the status line, is skipped. The first line whose name
    // matches wins, and its value is trimmed.
    if (colon == std::string::npos) continue;
    if (text::EqualsNoCase(text::Trim(std::string_view(line).substr(0, colon)), name))
      return std::string(text::Trim(std::string_view(line).substr(colon + 1)));
  }
  return std::nullopt;
}

}  // namespace qv::platform
