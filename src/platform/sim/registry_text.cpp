/*
 * Turns registry keys and their values into REGEDIT4-style text in UTF-8, and reads such text back
 * into keys. Names, key paths and string values are kept in the ANSI code page and converted at
 * the edges, so FormatRegistryText writes a string in quotes only when it would read back byte for
 * byte; other values become dword or hex lines, wrapped with backslashes. ParseRegistryText joins
 * those continued lines, needs the header line before anything else, and gives the values to the
 * key line that precedes them, reporting the first line it cannot read.
 */
#include "platform/sim/registry_text.h"

#include <cstdio>

#include "common/text.h"

namespace qv::platform::sim {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
// Once a wrapped hex line reaches this many characters, the next byte starts a new line.
constexpr size_t kLineWidth = 76;

// Converts to UTF-8 and puts a backslash before each backslash and quote, which ReadQuoted undoes.
std::string Quoted(std::string_view ansi, const SimCodePage& codePage) {
  std::string out = "\"";
  for (char c : codePage.ToUtf8(ansi)) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// A string value the quoted form gives back byte for byte.
bool QuotableString(const RegValue& v, const SimCodePage& codePage) {
  // Only a REG_SZ ending in a NUL qualifies; a byte below 0x20, such as a line break, would not
  // survive a quoted line and sends the value to hex.
  if (v.type != regtype::kSz || v.data.empty() || v.data.back() != '\0') return false;
  for (size_t i = 0; i + 1 < v.data.size(); ++i)
    if (static_cast<unsigned char>(v.data[i]) < 0x20) return false;
  const std::string_view text(v.data.data(), v.data.size() - 1);
  // Text that the code page cannot carry through UTF-8 and back unchanged is written as hex
  // instead.
  return codePage.FromUtf8(codePage.ToUtf8(text)) == text;
}

// Appends the bytes as comma-separated two-digit lowercase hex. The width is counted from the last
// newline already in line, so the value's name and "=" count towards the first line.
void AppendHex(std::string& line, std::string_view bytes) {
  char hex[4];
  size_t lineStart = line.rfind('\n');
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[i]));
    line += hex;
    if (i + 1 == bytes.size()) break;
    line.push_back(',');
    if (line.size() - lineStart >= kLineWidth) {
      line += "\\\n  ";
      // The next line starts with two blanks, which count towards its width.
      lineStart = line.size() - 2;
    }
  }
}

// "@" stands for the unnamed value. A four-byte DWORD becomes "dword:0000002a" for 42, REG_BINARY
// becomes "hex:", and any other type shows its number, such as "hex(7):" for type 7.
std::string FormatValue(const std::string& name, const RegValue& v, const SimCodePage& codePage) {
  std::string line = name.empty() ? "@" : Quoted(name, codePage);
  line.push_back('=');
  if (QuotableString(v, codePage)) {
    line += Quoted(std::string_view(v.data).substr(0, v.data.size() - 1), codePage);
  } else if (v.type == regtype::kDword && v.data.size() == 4) {
    char dword[16];
    std::snprintf(dword, sizeof dword, "dword:%08x", v.AsDword());
    line += dword;
  } else {
    if (v.type == regtype::kBinary) {
      line += "hex:";
    } else {
      char head[24];
      std::snprintf(head, sizeof head, "hex(%x):", v.type);
      line += head;
    }
    AppendHex(line, v.data);
  }
  return line;
}

// --- reading ---

struct Cursor {
  // A read position in a line that moves only when a character is consumed.
  std::string_view s;
  size_t at = 0;
  bool Eat(char c) {
    if (at < s.size() && s[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  bool Done() const { return at >= s.size(); }
  std::string_view Rest() const { return s.substr(at); }
};

// A quoted text with \\ and \" escapes, from UTF-8 to ANSI.
bool ReadQuoted(Cursor& c, const SimCodePage& codePage, std::string& out) {
  // A backslash makes the next character literal; out is set only when the closing quote is found,
  // and text without one is refused.
  if (!c.Eat('"')) return false;
  std::string utf8;
  while (!c.Done()) {
    char ch = c.s[c.at++];
    if (ch == '"') {
      out = codePage.FromUtf8(utf8);
      return true;
    }
    if (ch == '\\' && !c.Done()) ch = c.s[c.at++];
    utf8.push_back(ch);
  }
  return false;
}

// Each comma-separated part must be exactly two hex digits with optional blanks around it, so "01,
// ff" gives two bytes, while "1,2" and a trailing comma are refused. An empty list gives no bytes.
bool ReadHexBytes(std::string_view text, std::string& bytes) {
  bytes.clear();
  text = text::Trim(text);
  if (text.empty()) return true;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ',') continue;
    std::string_view part = text::Trim(text.substr(start, i - start));
    start = i + 1;
    if (part.size() != 2 || !isxdigit(static_cast<unsigned char>(part[0])) ||
        !isxdigit(static_cast<unsigned char>(part[1])))
      return false;
    bytes.push_back(static_cast<char>(std::stoul(std::string(part), nullptr, 16)));
  }
  return true;
}

bool ReadData(std::string_view text, const SimCodePage& codePage, RegValue& v) {
  Cursor c{text};
  if (text.size() && text[0] == '"') {
    std::string s;
    // Nothing but blanks may follow the closing quote.
    if (!ReadQuoted(c, codePage, s) || !text::Trim(c.Rest()).empty()) return false;
    v = RegValue::String(s);
    return true;
  }
  if (text::StartsWithNoCase(text, "dword:")) {
    std::string_view digits = text::Trim(text.substr(6));
    // One to eight hex digits, so the value fits 32 bits.
    if (digits.empty() || digits.size() > 8) return false;
    for (char ch : digits)
      if (!isxdigit(static_cast<unsigned char>(ch))) return false;
    v = RegValue::Dword(uint32_t(std::stoul(std::string(digits), nullptr, 16)));
    return true;
  }
  if (text::StartsWithNoCase(text, "hex:")) {
    v.type = regtype::kBinary;
    return ReadHexBytes(text.substr(4), v.data);
  }
  if (text::StartsWithNoCase(text, "hex(")) {
    size_t close = text.find("):");
    // close == 4 is the empty type in "hex():".
    if (close == std::string_view::npos || close == 4) return false;
    std::string_view digits = text.substr(4, close - 4);
    for (char ch : digits)
      if (!isxdigit(static_cast<unsigned char>(ch))) return false;
    v.type = uint32_t(std::stoul(std::string(digits), nullptr, 16));
    return ReadHexBytes(text.substr(close + 2), v.data);
  }
  return false;
}

// Records "line N: why" when the caller asked for an error, and always returns false so callers
// can return its result.
bool Fail(std::string* error, size_t line, const char* why) {
  if (error) *error = "line " + std::to_string(line) + ": " + why;
  return false;
}

}  // namespace

std::string FormatRegistryText(const std::vector<RegTextKey>& keys, const SimCodePage& codePage) {
  std::string out(kHeader);
  // The header comes first because ParseRegistryText requires it before any key; a blank line goes
  // before each key.
  out += "\n; simulated registry, UTF-8\n";
  for (const auto& key : keys) {
    out += "\n[" + codePage.ToUtf8(key.path) + "]\n";
    for (const auto& [name, value] : key.values) out += FormatValue(name, value, codePage) + "\n";
  }
  return out;
}

bool ParseRegistryText(std::string_view text, const SimCodePage& codePage, std::vector<RegTextKey>& keys,
                       std::string* error) {
  keys.clear();
  std::vector<std::string> lines = text::SplitLines(text);
  bool header = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t lineNumber = i + 1;
    std::string line(text::Trim(lines[i]));
    // A hex list goes on over lines that end with a backslash.
    while (!line.empty() && line[0] != '[' && line.back() == '\\' && i + 1 < lines.size()) {
      line.pop_back();
      line += text::Trim(lines[++i]);
    }
    if (line.empty() || line[0] == ';') continue;
    if (!header) {
      // The first line that is neither blank nor a comment must be one of the two headers.
      if (line != kHeader && line != "Windows Registry Editor Version 5.00")
        return Fail(error, lineNumber, "not a registry file");
      header = true;
      continue;
    }
    if (line[0] == '[') {
      // "[]" is too short to name a key and is refused.
      if (line.back() != ']' || line.size() < 3) return Fail(error, lineNumber, "bad key line");
      if (line[1] == '-') return Fail(error, lineNumber, "deleting keys is not supported");
      keys.push_back({codePage.FromUtf8(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    if (keys.empty()) return Fail(error, lineNumber, "value before the first key");
    Cursor c{line};
    std::string name;
    if (!c.Eat('@') && !ReadQuoted(c, codePage, name)) return Fail(error, lineNumber, "bad value name");
    // Blanks are allowed between the name and the "=".
    while (c.Eat(' ')) {
    }
    if (!c.Eat('=')) return Fail(error, lineNumber, "missing '='");
    RegValue value;
    if (!ReadData(text::Trim(c.Rest()), codePage, value)) return Fail(error, lineNumber, "bad value data");
    // Values go to the latest key in file order; a repeated name is kept as a second entry.
    keys.back().values.emplace_back(std::move(name), std::move(value));
  }
  // Text holding only blanks and comments has no header and is refused.
  if (!header) return Fail(error, 1, "not a registry file");
  return true;
}

}  // namespace qv::platform::sim
