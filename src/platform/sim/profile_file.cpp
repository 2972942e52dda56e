/*
 * Follows GetPrivateProfileString's rules to find one key's value in INI text, and produces the
 * text that WritePrivateProfileString would leave after setting or removing a key.
 * FindProfileValue converts UTF-16 files to the ANSI code page and then scans the lines.
 * EditProfileText keeps each line's own break through RawLines, finds the first section of the
 * name and that section's key line or last entry, and rewrites only that spot. Both compare
 * section and key names trimmed of blanks and without regard to letter case.
 */
#include "platform/sim/profile_file.h"

#include <vector>

#include "common/text.h"

namespace qv::platform::sim {
namespace {

// Blanks here are only spaces and tabs; other whitespace stays part of the text.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// UTF-16 text (with its byte order mark) in the ANSI code page; characters it lacks
// become "?".
std::string FromUtf16(std::string_view bytes, bool bigEndian, const SimCodePage& codePage) {
  std::u16string text;
  // Starts at 2 to skip the byte order mark; an odd byte left at the end is dropped.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    unsigned char a = bytes[i], b = bytes[i + 1];
    text.push_back(bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a));
  }
  return codePage.FromUtf16(text);
}

}  // namespace

bool FindProfileValue(std::string_view fileBytes, std::string_view section, std::string_view key,
                      const SimCodePage& codePage, std::string& value) {
  value.clear();
  std::string converted;
  // FF FE marks little-endian UTF-16 and FE FF big-endian; any other file is read as ANSI bytes as
  // it stands.
  if (fileBytes.size() >= 2 && uint8_t(fileBytes[0]) == 0xFF && uint8_t(fileBytes[1]) == 0xFE) {
    converted = FromUtf16(fileBytes, false, codePage);
    fileBytes = converted;
  } else if (fileBytes.size() >= 2 && uint8_t(fileBytes[0]) == 0xFE && uint8_t(fileBytes[1]) == 0xFF) {
    converted = FromUtf16(fileBytes, true, codePage);
    fileBytes = converted;
  }
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  bool inSection = false;
  for (const std::string& raw : text::SplitLines(fileBytes)) {
    std::string_view line = TrimBlanks(raw);
    if (line.empty()) continue;
    if (line.front() == '[') {
      // A header runs from the '[' to the last ']' on the line; a '[' line with no ']' falls
      // through and is read as an entry.
      size_t close = text::FindLastChar(line, ']');
      if (close != std::string_view::npos) {
        // Only the first section of the name counts.
        if (inSection) return false;
        // Any header at all, matching or not, ends a matching section, because a second section of
        // the same name is never searched.
        inSection = text::EqualsNoCase(TrimBlanks(line.substr(1, close - 1)), section);
        continue;
      }
    }
    if (!inSection) continue;
    size_t equals = line.find('=');
    std::string_view name = TrimBlanks(line.substr(0, equals));
    if (!text::EqualsNoCase(name, key)) continue;
    // A line that is only the key name, with no '=', matches and gives an empty value.
    std::string_view v = equals == std::string_view::npos ? std::string_view() : TrimBlanks(line.substr(equals + 1));
    // Only matching quotes at both ends are removed: "\"a b\"" gives a b, while a lone quote
    // character or a value like "'a\"" stays as it is.
    if (v.size() > 1 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    value = std::string(v);
    return true;
  }
  return false;
}

namespace {

// One line of the file with the line break that ended it.
struct RawLine {
  std::string_view text;
  std::string_view end;
};

// CR LF, a lone CR and a lone LF each end one line; "a\r\nb" gives {"a", "\r\n"} and {"b", ""}, so
// the last line has an empty end when no break follows it.
std::vector<RawLine> RawLines(std::string_view bytes) {
  std::vector<RawLine> lines;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    size_t endSize = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
    lines.push_back({bytes.substr(start, i - start), bytes.substr(i, endSize)});
    i += endSize - 1;
    start = i + 1;
  }
  if (start < bytes.size()) lines.push_back({bytes.substr(start), {}});
  return lines;
}

// The section's name when the line is a section header.
std::optional<std::string_view> SectionHeader(std::string_view raw) {
  std::string_view line = TrimBlanks(raw);
  if (line.empty() || line.front() != '[') return std::nullopt;
  size_t close = text::FindLastChar(line, ']');
  if (close == std::string_view::npos) return std::nullopt;
  return TrimBlanks(line.substr(1, close - 1));
}

bool IsKeyLine(std::string_view raw, std::string_view key) {
  std::string_view line = TrimBlanks(raw);
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  return text::EqualsNoCase(TrimBlanks(line.substr(0, equals)), key);
}

}  // namespace

std::string EditProfileText(std::string_view fileBytes, std::string_view section, std::string_view key,
                            const std::optional<std::string>& value) {
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  const std::vector<RawLine> lines = RawLines(fileBytes);
  // The replacement line, or empty when the key is to be removed.
  const std::string newLine = value ? std::string(key) + "=" + *value : std::string();

  // The first section of the name, and where its key line or its last entry is.
  size_t header = lines.size(), keyLine = lines.size(), lastEntry = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    auto name = SectionHeader(lines[i].text);
    if (header == lines.size()) {
      // lastEntry starts at the header, so in a section with no entries a new key goes right after
      // the header line.
      if (name && text::EqualsNoCase(*name, section)) header = lastEntry = i;
      continue;
    }
    // The next header ends the section, so only the first section of the name is edited.
    if (name) break;
    // Blank lines are not entries, so a new key goes before any blank lines at the end of the
    // section.
    if (!TrimBlanks(lines[i].text).empty()) lastEntry = i;
    if (IsKeyLine(lines[i].text, key)) {
      keyLine = i;
      break;
    }
  }

  std::string out;
  auto put = [&](size_t i) {
    out.append(lines[i].text);
    out.append(lines[i].end);
  };
  // With no such section, a removal leaves the file as it was, and a new value adds the section at
  // the end with CR LF breaks.
  if (header == lines.size()) {
    out.assign(fileBytes);
    if (!value) return out;
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    out += "[" + std::string(section) + "]\r\n" + newLine + "\r\n";
    return out;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == keyLine) {
      // The replaced line keeps its own break; the file's last line, which has none, gets CR LF
      // after it.
      if (value) out += newLine + std::string(lines[i].end.empty() ? std::string_view("\r\n") : lines[i].end);
      continue;
    }
    put(i);
    // When the section lacks the key, the new line follows its last entry; that entry gets a break
    // first if it ended the file.
    if (value && keyLine == lines.size() && i == lastEntry) {
      if (lines[i].end.empty()) out += "\r\n";
      out += newLine + "\r\n";
    }
  }
  return out;
}

}  // namespace qv::platform::sim
