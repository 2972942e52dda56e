#pragma once
// XML files as the script commands read and write them: element paths and values in the
// system's ANSI code page, documents in UTF-8 or in the encoding their declaration names.
#include <string>
#include <string_view>
#include <vector>

#include "common/xml_document.h"
#include "platform/locale.h"

namespace qv::services {

// Texts between the system's ANSI code page and UTF-8, through the system's own
// conversions: characters the code page lacks become "?".
class XmlAnsiText {
 public:
  explicit XmlAnsiText(platform::Locale& system) : system_(system) {}

  std::string ToUtf8(std::string_view ansi) const;
  std::string FromUtf8(std::string_view text) const;
  // "windows-1250" or "cp1250" on a central European system.
  bool IsSystemCodePage(std::string_view encoding) const;
  // A document in the system's own code page, for the document reader.
  bool Decode(std::string_view encoding, std::string_view bytes, std::u16string& text) const;
  // The document's text in the encoding its declaration names. An encoding this engine
  // cannot write gives UTF-8 with a declaration that says so, so the file stays readable.
  std::string Encode(xml::Document& document, int indent) const;

 private:
  platform::Locale& system_;
};

// The element names of a path ("Config\Items\Item"); empty names between backslashes
// are left out.
std::vector<std::string> XmlElementNames(const std::string& path);

}  // namespace qv::services
