/*
 * Byte-string helpers that look up the process's ANSI code page on each call. A single-byte page
 * uses the plain std::string_view searches and maps every byte through the page's case tables. A
 * double-byte page walks the text from its start one character at a time (Step), so no search,
 * match or case change lands on the second byte of a character. EqualsNoCase, FindNoCase and
 * HashNoCase all fold through the same lower table, so they agree. Trimming, line splitting,
 * integer parsing and UTF-16 byte output do not depend on the code page.
 */
#include "common/text.h"

#include <cstring>
#include <limits>

#include "common/code_page.h"

namespace qv::text {
namespace {

inline unsigned char Byte(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

// Character by character (double-byte code pages only).
inline size_t Step(const CodePage& cp, std::string_view s, size_t at) {
  // A lead byte that is the last byte of the text counts as a one-byte character, so Step never
  // moves past the end; in "ab\x95" the lead byte at 2 steps by 1.
  return cp.lead[Byte(s, at)] && at + 1 < s.size() ? 2 : 1;
}

// The first character start at or after `from`; the end and beyond count as starts.
size_t CharStartFrom(const CodePage& cp, std::string_view s, size_t from) {
  // A position at or past the end comes back unchanged. Character bounds can only be found by
  // walking from the start, so a position inside a character moves forward to the next start: from
  // 1 in "\x95\x5C\\" the walk gives 2.
  if (from >= s.size()) return from;
  size_t at = 0;
  while (at < from) at += Step(cp, s, at);
  return at;
}

std::string MapCase(std::string_view s, const unsigned char* table) {
  std::string out(s);
  const CodePage& cp = AnsiCodePage();
  // A single-byte page maps every byte. A double-byte page passes only the byte at each character
  // start through the table and leaves the byte after a lead byte as it is.
  if (!cp.doubleByte) {
    for (auto& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return out;
  }
  for (size_t i = 0; i < out.size(); i += Step(cp, out, i))
    out[i] = static_cast<char>(table[Byte(out, i)]);
  return out;
}

// Whether `needle` stands at `at` in `hay` as whole characters; letter case of
// single-byte characters ignored when `fold`.
bool MatchAt(const CodePage& cp, std::string_view hay, size_t at, std::string_view needle, bool fold) {
  // Steps follow the haystack's characters. A two-byte character must match byte for byte, with no
  // folding. A one-byte character matches exactly, or through the lower table when `fold` is set.
  // Callers keep `at + needle.size()` within `hay`, so every read stays in bounds.
  const unsigned char* t = cp.lower;
  for (size_t j = 0; j < needle.size();) {
    const size_t k = Step(cp, hay, at + j);
    // For needle "\x83" against haystack "\x83\x41", k is 2 and j + k is 2, which is more than 1,
    // so the match fails.
    if (j + k > needle.size()) return false;  // the needle ends inside a character
    if (k == 2) {
      if (hay[at + j] != needle[j] || hay[at + j + 1] != needle[j + 1]) return false;
    } else if (hay[at + j] != needle[j] && (!fold || t[Byte(hay, at + j)] != t[Byte(needle, j)])) {
      return false;
    }
    j += k;
  }
  return true;
}

size_t DoubleByteFind(const CodePage& cp, std::string_view h, std::string_view n, size_t from, bool fold) {
  // Only character starts of the haystack are tried, beginning with the first start at or after
  // `from`. Needle "\\" in "\x95\x5C\\" skips the 0x5C at 1 and is found at 2.
  for (size_t i = CharStartFrom(cp, h, from); i + n.size() <= h.size(); i += Step(cp, h, i))
    if (MatchAt(cp, h, i, n, fold)) return i;
  return std::string_view::npos;
}

std::string ReplaceEvery(std::string_view s, std::string_view from, std::string_view to, bool fold) {
  // An empty pattern would match at every position without advancing, so the text is returned
  // unchanged.
  if (from.empty()) return std::string(s);
  std::string out;
  size_t pos = 0;
  for (;;) {
    // The search resumes after each replaced match, so matches never overlap: "aaa" with "aa"
    // replaced by "b" gives "ba".
    size_t hit = fold ? FindNoCase(s, from, pos) : Find(s, from, pos);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(pos, hit - pos)).append(to);
    pos = hit + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

}  // namespace

unsigned char UpperChar(unsigned char c) { return AnsiCodePage().upper[c]; }
unsigned char LowerChar(unsigned char c) { return AnsiCodePage().lower[c]; }

bool IsLeadByte(unsigned char c) { return AnsiCodePage().lead[c]; }

// In a single-byte page every byte is a character of its own.
size_t CharLength(std::string_view s, size_t at) {
  const CodePage& cp = AnsiCodePage();
  return cp.doubleByte ? Step(cp, s, at) : 1;
}

bool IsCharStart(std::string_view s, size_t at) {
  const CodePage& cp = AnsiCodePage();
  // In a double-byte page this walks from the start of the text, so its cost grows with `at`.
  return !cp.doubleByte || CharStartFrom(cp, s, at) == at;
}

size_t FindChar(std::string_view s, char c, size_t from) {
  const CodePage& cp = AnsiCodePage();
  if (!cp.doubleByte) return s.find(c, from);
  // Only character starts are compared, so a 0x5C second byte is never reported as a backslash.
  for (size_t i = CharStartFrom(cp, s, from); i < s.size(); i += Step(cp, s, i))
    if (s[i] == c) return i;
  return std::string_view::npos;
}

size_t FindLastChar(std::string_view s, char c) {
  const CodePage& cp = AnsiCodePage();
  if (!cp.doubleByte) return s.rfind(c);
  size_t last = std::string_view::npos;
  // A double-byte text cannot be read backward, because a second byte can look like a lead byte,
  // so it is scanned forward and the last hit kept.
  for (size_t i = 0; i < s.size(); i += Step(cp, s, i))
    if (s[i] == c) last = i;
  return last;
}

size_t FindCharOf(std::string_view s, std::string_view set, size_t from) {
  const CodePage& cp = AnsiCodePage();
  if (!cp.doubleByte) return s.find_first_of(set, from);
  for (size_t i = CharStartFrom(cp, s, from); i < s.size(); i += Step(cp, s, i))
    if (set.find(s[i]) != std::string_view::npos) return i;
  return std::string_view::npos;
}

size_t FindLastCharOf(std::string_view s, std::string_view set) {
  const CodePage& cp = AnsiCodePage();
  if (!cp.doubleByte) return s.find_last_of(set);
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < s.size(); i += Step(cp, s, i))
    if (set.find(s[i]) != std::string_view::npos) last = i;
  return last;
}

size_t Find(std::string_view h, std::string_view n, size_t from) {
  const CodePage& cp = AnsiCodePage();
  if (!cp.doubleByte) return h.find(n, from);
  // An empty needle matches at `from` moved forward to a character start. It fails only when
  // `from` is past the end, as std::string_view::find does.
  if (n.empty()) return from <= h.size() ? CharStartFrom(cp, h, from) : std::string_view::npos;
  return DoubleByteFind(cp, h, n, from, false);
}

size_t FindLast(std::string_view h, std::string_view n) {
  const CodePage& cp = AnsiCodePage();
  // An empty needle is found at the end by rfind, and the end counts as a character start.
  // Otherwise every match is found going forward and the last one kept; the search after `at + 1`
  // is moved on to the next character start by Find.
  if (!cp.doubleByte || n.empty()) return h.rfind(n);
  size_t last = std::string_view::npos;
  for (size_t at = Find(h, n); at != std::string_view::npos; at = Find(h, n, at + 1)) last = at;
  return last;
}

std::string UpperCase(std::string_view s) { return MapCase(s, AnsiCodePage().upper); }

std::string LowerCase(std::string_view s) { return MapCase(s, AnsiCodePage().lower); }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Identical bytes settle the result at once, with no code-page work.
  if (std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
  const CodePage& cp = AnsiCodePage();
  // Compares by the characters of `a`, so two-byte characters must match exactly.
  if (cp.doubleByte) return MatchAt(cp, a, 0, b, true);
  const unsigned char* t = cp.lower;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && t[static_cast<unsigned char>(a[i])] != t[static_cast<unsigned char>(b[i])])
      return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  // The prefix must also end on a character bound of `s`: "\x83" is not a prefix of "\x83\x41",
  // even though the bytes agree.
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix) &&
         IsCharStart(s, prefix.size());
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  // The suffix must begin at a character start. In "C:\\\x95\x5C" the final 0x5C is a second byte,
  // so "\\" is not a suffix.
  return s.size() >= suffix.size() && EqualsNoCase(s.substr(s.size() - suffix.size()), suffix) &&
         IsCharStart(s, s.size() - suffix.size());
}

size_t FindNoCase(std::string_view h, std::string_view n, size_t from) {
  const CodePage& cp = AnsiCodePage();
  if (n.empty()) {
    if (from > h.size()) return std::string_view::npos;
    // A single-byte page returns `from` itself, as std::string_view::find does for an empty
    // needle.
    return cp.doubleByte ? CharStartFrom(cp, h, from) : from;
  }
  if (h.size() < n.size()) return std::string_view::npos;
  if (cp.doubleByte) return DoubleByteFind(cp, h, n, from, true);
  const unsigned char* t = cp.lower;
  // Only positions whose folded byte equals the needle's folded first byte are compared in full.
  const unsigned char first = t[static_cast<unsigned char>(n[0])];
  for (size_t i = from; i + n.size() <= h.size(); ++i) {
    if (t[static_cast<unsigned char>(h[i])] != first) continue;
    if (EqualsNoCase(h.substr(i, n.size()), n)) return i;
  }
  return std::string_view::npos;
}

bool ContainsNoCase(std::string_view h, std::string_view n) {
  return FindNoCase(h, n) != std::string_view::npos;
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  return ReplaceEvery(s, from, to, false);
}

std::string ReplaceAllNoCase(std::string_view s, std::string_view from, std::string_view to) {
  return ReplaceEvery(s, from, to, true);
}

uint64_t HashNoCase(std::string_view s) {
  // Over the lower-case form, eight bytes at a time.
  const CodePage& cp = AnsiCodePage();
  std::string folded;
  // A double-byte text is first folded by characters, so second bytes keep their values before the
  // per-byte fold below.
  if (cp.doubleByte) {
    folded = LowerCase(s);
    s = folded;
  }
  // Folding the folded text again only makes more names of a double-byte code page share
  // a hash; equal names still hash alike.
  const unsigned char* t = cp.lower;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size();
  // The length is mixed into the seed, so the zero padding of the last word cannot alone make
  // texts of different lengths hash alike.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  auto mix = [&h](uint64_t w) {
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  };
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t w = 0;
    // Each word is built little-endian from folded bytes, so the hash does not depend on the
    // machine's byte order.
    for (int i = 0; i < 8; ++i) w |= uint64_t(t[p[i]]) << (8 * i);
    mix(w);
  }
  uint64_t w = 0;
  // The last 0 to 7 bytes form one more word, which is mixed in even when there are none.
  for (size_t i = 0; i < n; ++i) w |= uint64_t(t[p[i]]) << (8 * i);
  mix(w);
  return h ^ (h >> 29);
}

std::string_view Trim(std::string_view s) {
  // Every byte up to and including the blank counts as space, control bytes included; bytes 0x80
  // and above never do.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::vector<std::string> SplitLines(std::string_view s) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      lines.emplace_back(s.substr(start, i - start));
      // A CR LF pair is taken as a single ending. A line ending at the very end adds no empty line
      // after it, so "\r\n\r\n" gives two empty lines.
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < s.size()) lines.emplace_back(s.substr(start));
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out.append(separator);
    out.append(lines[i]);
  }
  return out;
}

bool ParseInt64(std::string_view s, int64_t& value) {
  s = Trim(s);
  if (s.empty()) return false;
  bool negative = false;
  size_t i = 0;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return false;
  // A negative value may reach one more than INT64_MAX in magnitude, so INT64_MIN parses.
  uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                            : uint64_t(std::numeric_limits<int64_t>::max());
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    unsigned d = unsigned(s[i] - '0');
    // This tests v * 10 + d <= limit without overflowing. With limit 9223372036854775807 and d 8,
    // the bound is 922337203685477579, so "9223372036854775808" fails because v is
    // 922337203685477580.
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  // The negation is done in unsigned arithmetic, so there is no signed overflow; for v = 2^63 the
  // result converts to INT64_MIN.
  value = negative ? int64_t(0 - v) : int64_t(v);
  return true;
}

bool ParseInt32(std::string_view s, int32_t& value) {
  int64_t v;
  if (!ParseInt64(s, v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return false;
  value = static_cast<int32_t>(v);
  return true;
}

std::string NewlinesToToken(std::string_view s) { return ReplaceAll(s, "\r\n", kNewlineToken); }

// The token is matched in any letter case. NewlinesToToken replaces only CR LF pairs, not a lone
// CR or LF.
std::string TokenToNewlines(std::string_view s) { return ReplaceAllNoCase(s, kNewlineToken, "\r\n"); }

std::string Utf16LeBytes(std::u16string_view s) {
  std::string out;
  out.resize(s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) {
    // Low byte first; each UTF-16 unit is written as it is, surrogates included.
    out[2 * i] = static_cast<char>(s[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(s[i] >> 8);
  }
  return out;
}

}  // namespace qv::text
