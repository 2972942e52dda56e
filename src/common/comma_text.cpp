/*
 * Converts between a list of texts and one line. Every scan steps by CharLength, so the second
 * byte of a double-byte character is never taken for a quote, blank or delimiter. ToDelimitedText
 * quotes only the items that need it. FromCommaText always splits at commas, whatever delimiter
 * wrote the text.
 */
#include "common/comma_text.h"

#include "common/text.h"

namespace qv::text {

namespace {

// An empty item runs no loop and stands unquoted, so {"", "x", ""} writes ",x,".
bool NeedsQuotes(std::string_view item, char delimiter) {
  for (size_t i = 0; i < item.size(); i += CharLength(item, i)) {
    const auto c = static_cast<unsigned char>(item[i]);
    if (c <= ' ' || c == '"' || c == static_cast<unsigned char>(delimiter)) return true;
  }
  return false;
}

// A zero byte is excluded, because it ends reading instead.
bool IsBlank(char c) { return c >= 1 && static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string ToCommaText(const std::vector<std::string>& items) { return ToDelimitedText(items, ','); }

std::string ToDelimitedText(const std::vector<std::string>& items, char delimiter) {
  // A list of one empty item must not read back as no items.
  if (items.size() == 1 && items[0].empty()) return "\"\"";
  std::string out;
  for (size_t n = 0; n < items.size(); ++n) {
    if (n) out += delimiter;
    const std::string& item = items[n];
    if (!NeedsQuotes(item, delimiter)) {
      out += item;
      continue;
    }
    out += '"';
    // Each quote is doubled, so `say "hi"` becomes `"say ""hi"""`.
    for (size_t i = 0; i < item.size(); i += CharLength(item, i)) {
      if (item[i] == '"') out += '"';
      out.append(item, i, CharLength(item, i));
    }
    out += '"';
  }
  return out;
}

std::vector<std::string> FromCommaText(std::string_view s) {
  std::vector<std::string> items;
  size_t p = 0;
  while (p < s.size() && IsBlank(s[p])) ++p;
  // Reading stops at the end of the view or at a zero byte, whichever comes first.
  while (p < s.size() && s[p] != '\0') {
    std::string item;
    // A quoted item with no closing quote takes everything to the end of the text.
    if (s[p] == '"') {
      ++p;
      while (p < s.size()) {
        if (s[p] == '"') {
          if (p + 1 < s.size() && s[p + 1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        const size_t n = CharLength(s, p);
        item.append(s.substr(p, n));
        p += n;
      }
    } else {
      // An unquoted item ends at a blank, a control character or a comma.
      while (p < s.size() && static_cast<unsigned char>(s[p]) > ' ' && s[p] != ',') {
        const size_t n = CharLength(s, p);
        item.append(s.substr(p, n));
        p += n;
      }
    }
    items.push_back(std::move(item));
    while (p < s.size() && IsBlank(s[p])) ++p;
    // For ",x,", the first item is empty because the unquoted loop stops at once. The comma is
    // skipped, "x" is read, and the final comma adds the third, empty item.
    if (p < s.size() && s[p] == ',') {
      // A comma at the very end stands for one more, empty item.
      if (p + 1 == s.size()) items.emplace_back();
      do ++p;
      while (p < s.size() && IsBlank(s[p]));
    }
  }
  return items;
}

std::vector<std::string> FromNestedCommaText(std::string_view text) {
  std::vector<std::string> items = FromCommaText(text);
  // Only a list of exactly one item is unwrapped. Any other count is returned as read.
  return items.size() == 1 ? FromCommaText(items[0]) : items;
}

}  // namespace qv::text
