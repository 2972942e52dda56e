/*
 * Converts texts between the system's ANSI code page and UTF-8 through the platform locale, going
 * by way of UTF-16. It recognises the system code page's names, so that documents in it can be
 * decoded. It writes a document in the encoding its declaration names, falling back to UTF-8. It
 * also splits backslash paths into element names.
 */
#include "services/xml_ansi_text.h"

#include <algorithm>

#include "common/codepage1252.h"
#include "common/text.h"
#include "common/utf8.h"

namespace qv::services {

std::string XmlAnsiText::ToUtf8(std::string_view ansi) const { return utf8::FromUtf16(system_.AnsiToUtf16(ansi)); }

std::string XmlAnsiText::FromUtf8(std::string_view text) const { return system_.Utf16ToAnsi(utf8::ToUtf16(text)); }

bool XmlAnsiText::IsSystemCodePage(std::string_view encoding) const {
  // A code page of 1250 accepts exactly "windows-1250" or "cp1250"; the comparison is
  // case-sensitive.
  const std::string acp = std::to_string(system_.AnsiCodePage());
  return encoding == "windows-" + acp || encoding == "cp" + acp;
}

bool XmlAnsiText::Decode(std::string_view encoding, std::string_view bytes, std::u16string& text) const {
  if (!IsSystemCodePage(encoding)) return false;
  text = system_.AnsiToUtf16(bytes);
  return true;
}

std::string XmlAnsiText::Encode(xml::Document& document, int indent) const {
  const std::string encoding = document.DeclaredEncoding();
  if (encoding == "utf-16" || encoding == "unicode" || encoding == "ucs-2")
    return "\xFF\xFE" + text::Utf16LeBytes(utf8::ToUtf16(document.Write(indent)));
  if (encoding == "windows-1252" || encoding == "cp1252" || encoding == "iso-8859-1" || encoding == "latin1")
    return cp1252::FromUtf8(document.Write(indent));
  if (IsSystemCodePage(encoding)) return FromUtf8(document.Write(indent));
  // Any other named encoding is rewritten in the declaration itself, found case-insensitively, so
  // the UTF-8 output declares what it is; an absent declaration, UTF-8 and ASCII need no change.
  if (!encoding.empty() && encoding != "utf-8" && encoding != "utf8" && encoding != "us-ascii" && encoding != "ascii") {
    const size_t at = text::FindNoCase(document.declaration, encoding);
    document.declaration.replace(at, encoding.size(), "UTF-8");
  }
  return document.Write(indent);
}

std::vector<std::string> XmlElementNames(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    // Clamping to the path's size makes the last name run to the end of the path.
    const size_t end = std::min(text::FindChar(path, '\\', start), path.size());
    if (end > start) names.push_back(path.substr(start, end - start));
    // For example, "A\\\\B\\" gives "A" and "B": the empty stretches are skipped, and start passes
    // the end to stop the loop.
    start = end + 1;
  }
  return names;
}

}  // namespace qv::services
