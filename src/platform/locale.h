#pragma once
// The system's ANSI code page and the user's language: how the engine's 8-bit texts are
// read, folded and named.
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::platform {

class Locale {
 public:
  virtual ~Locale() = default;
  virtual uint32_t AnsiCodePage() = 0;
  // Text in the system ANSI code page as UTF-16.
  virtual std::u16string AnsiToUtf16(std::string_view text) = 0;
  // Upper- and lower-case forms of every byte of the ANSI code page.
  virtual void AnsiCaseTables(unsigned char upper[256], unsigned char lower[256]) = 0;
  // Language identifier of the user's default locale.
  virtual uint16_t UserDefaultLanguage() = 0;
  // VerLanguageName: the system's name of a language identifier.
  virtual std::string LanguageName(uint16_t language) = 0;
};

}  // namespace qv::platform
