#include "platform/sim/find_mask.h"

#include <string>
#include <vector>

#include "common/text.h"

namespace qv::platform::sim {
namespace {

enum class Token : char { Literal, Star, DosStar, DosQm, DosDot };

// A literal is one character: a single byte in upper case, or the two bytes of a
// double-byte character as they are.
struct Item {
  Token token;
  std::string_view literal;
};

std::vector<Item> Translate(std::string_view mask) {
  if (mask == "*.*") mask = "*";
  std::vector<Item> items;
  for (size_t i = 0; i < mask.size(); i += text::CharLength(mask, i)) {
    const char c = mask[i];
    const char next = i + 1 < mask.size() ? mask[i + 1] : '\0';
    if (c == '?') {
      items.push_back({Token::DosQm, {}});
    } else if (c == '*') {
      items.push_back({next == '.' ? Token::DosStar : Token::Star, {}});
    } else if (c == '.' && (next == '?' || next == '*' || next == '\0')) {
      items.push_back({Token::DosDot, {}});
    } else {
      items.push_back({Token::Literal, mask.substr(i, text::CharLength(mask, i))});
    }
  }
  return items;
}

bool SameCharacter(std::string_view literal, std::string_view character) {
  return literal.size() == character.size() && text::EqualsNoCase(literal, character);
}

}  // namespace

bool FindMaskMatches(std::string_view mask, std::string_view name) {
  const std::vector<Item> items = Translate(mask);
  const size_t n = name.size();
  const size_t lastDot = name.rfind('.');
  // Where each character of the name begins (every byte in a single-byte code page):
  // the items move from character to character.
  std::vector<char> start(n + 1, 1);
  for (size_t j = 0; j < n; j += text::CharLength(name, j))
    if (text::CharLength(name, j) == 2) start[j + 1] = 0;
  // reach[j]: the items so far can match the first j bytes of the name. Each item moves
  // the set forward; the work is items x characters, whatever the mask.
  std::vector<char> reach(n + 1, 0), next(n + 1, 0);
  reach[0] = 1;
  for (const Item& item : items) {
    std::fill(next.begin(), next.end(), 0);
    for (size_t j = 0; j <= n; ++j) {
      if (!reach[j]) continue;
      const unsigned char c = j < n ? static_cast<unsigned char>(name[j]) : 0;
      const size_t length = j < n ? text::CharLength(name, j) : 0;
      switch (item.token) {
        case Token::Literal:
          if (j < n && SameCharacter(item.literal, name.substr(j, length))) next[j + length] = 1;
          break;
        case Token::Star:
          for (size_t k = j; k <= n; ++k)
            if (start[k]) next[k] = 1;
          break;
        case Token::DosStar: {
          // Up to the last period, which stays for the items after it.
          size_t end = lastDot == std::string_view::npos ? n : lastDot;
          for (size_t k = j; k <= end && k <= n; ++k)
            if (start[k]) next[k] = 1;
          if (j > end) next[j] = 1;
          break;
        }
        case Token::DosQm:
          if (j == n || c == '.')
            next[j] = 1;
          else
            next[j + length] = 1;
          break;
        case Token::DosDot:
          if (j == n)
            next[j] = 1;
          else if (c == '.')
            next[j + 1] = 1;
          break;
      }
    }
    reach.swap(next);
  }
  return reach[n] != 0;
}

}  // namespace qv::platform::sim
