/*
 * Splits and joins Windows paths as text. Delimiters are found through the text helpers, so a 0x5C
 * second byte of a double-byte character is never taken for a backslash. The extraction functions
 * rest on LastDelimiter, and Combine and the trailing-backslash helpers rest on EndsWithBackslash.
 */
#include "common/win_path.h"

#include "common/text.h"

namespace qv::winpath {

bool IsDelimiter(std::string_view p, size_t index) {
  return index < p.size() && (p[index] == '\\' || p[index] == ':') && text::IsCharStart(p, index);
}

bool EndsWithBackslash(std::string_view p) {
  // The last byte must be a backslash and must also start a character.
  return !p.empty() && p.back() == '\\' && text::IsCharStart(p, p.size() - 1);
}

std::string IncludeTrailingBackslash(std::string_view p) {
  std::string s(p);
  if (!EndsWithBackslash(s)) s.push_back('\\');
  return s;
}

std::string ExcludeTrailingBackslash(std::string_view p) {
  std::string s(p);
  if (EndsWithBackslash(s)) s.pop_back();
  return s;
}

// A colon delimits too, so "C:product" splits after the drive.
size_t LastDelimiter(std::string_view p) { return text::FindLastCharOf(p, "\\:"); }

std::string ExtractFilePath(std::string_view p) {
  size_t d = LastDelimiter(p);
  // The delimiter stays with the folder: "C:\\Setup\\product.exe" gives "C:\\Setup\\".
  return d == std::string_view::npos ? std::string() : std::string(p.substr(0, d + 1));
}

std::string ExtractFileName(std::string_view p) {
  size_t d = LastDelimiter(p);
  return std::string(d == std::string_view::npos ? p : p.substr(d + 1));
}

// A dot is never the second byte of a character, so it can be searched from the end.
std::string ExtractFileExt(std::string_view p) {
  std::string name = ExtractFileName(p);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(std::string_view p, std::string_view ext) {
  size_t d = LastDelimiter(p);
  size_t dot = p.rfind('.');
  // A dot before the last delimiter belongs to a folder name, so the extension is appended:
  // "C:\\a.b\\setup" becomes "C:\\a.b\\setup.res".
  if (dot == std::string_view::npos || (d != std::string_view::npos && dot < d))
    return std::string(p) + std::string(ext);
  return std::string(p.substr(0, dot)) + std::string(ext);
}

std::string BaseName(std::string_view p) {
  std::string name = ExtractFileName(p);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string Combine(std::string_view folder, std::string_view name) {
  // An empty folder gives the name alone, with no leading backslash.
  if (folder.empty()) return std::string(name);
  return IncludeTrailingBackslash(folder) + std::string(name);
}

// A colon is never the second byte of a character, and a leading backslash is a
// character of its own, as is any byte after it.
bool IsAbsolute(std::string_view p) {
  if (p.size() >= 3 && p[1] == ':' && (p[2] == '\\' || p[2] == '/')) return true;
  return p.size() >= 2 && (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/');
}

std::vector<std::string> Components(std::string_view p) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Each step moves by a whole character, so a 0x5C second byte is not a separator. The extra pass
  // at i == size ends the last component.
  for (size_t i = 0; i <= p.size(); i += i < p.size() ? text::CharLength(p, i) : 1) {
    if (i == p.size() || p[i] == '\\' || p[i] == '/') {
      // Consecutive separators give empty spans, and these are dropped.
      if (i > start) parts.emplace_back(p.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace qv::winpath
