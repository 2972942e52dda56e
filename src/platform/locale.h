#pragma once
// The system's ANSI code page and the user's language: how the engine's 8-bit texts are
// read, folded and named.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/code_page.h"

namespace qv::platform {

class Locale {
 public:
  virtual ~Locale() = default;
  virtual uint32_t AnsiCodePage() = 0;
  // Text in the system ANSI code page as UTF-16.
  virtual std::u16string AnsiToUtf16(std::string_view text) = 0;
  // UTF-16 text in the ANSI code page; a character the code page lacks becomes the
  // system's default character, "?".
  virtual std::string Utf16ToAnsi(std::u16string_view text) = 0;
  // Upper- and lower-case forms of every byte of the ANSI code page.
  virtual void AnsiCaseTables(unsigned char upper[256], unsigned char lower[256]) = 0;
  // The lead bytes of a double-byte code page (932, 936, 949, 950); none in others.
  virtual void AnsiLeadBytes(bool lead[256]) = 0;
  // Language identifier of the user's default locale.
  virtual uint16_t UserDefaultLanguage() = 0;
  // VerLanguageName: the system's name of a language identifier.
  virtual std::string LanguageName(uint16_t language) = 0;
  // The English name of the identifier's language (GetLocaleInfo, LOCALE_SENGLANGUAGE):
  // "English" for every English variant, "Serbian", "Chinese (Simplified)"; empty for an
  // identifier the system does not know.
  virtual std::string EnglishLanguageName(uint16_t language) = 0;
};

// The system's code page as the engine's text functions use it (text::InstallAnsiCodePage).
text::CodePage SystemCodePage(Locale& locale);

}  // namespace qv::platform
