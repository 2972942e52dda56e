#pragma once
// Code pages for tests of the text and path rules without a platform behind them.
#include <string>
#include <string_view>

#include "common/code_page.h"
#include "common/codepage1252.h"

namespace qv::testing {

// Code page 932 as those rules see it: its lead bytes, and letter case for ASCII only.
// Some of its characters: "ア" 0x83 0x41, "ヂ" 0x83 0x61, "ソ" 0x83 0x5C, "ポ" 0x83 0x7C,
// "表" 0x95 0x5C.
inline text::CodePage Japanese932() {
  unsigned char upper[256], lower[256];
  bool lead[256];
  for (int b = 0; b < 256; ++b) {
    upper[b] = b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - 32) : static_cast<unsigned char>(b);
    lower[b] = b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + 32) : static_cast<unsigned char>(b);
    lead[b] = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  }
  return text::CodePage::FromTables(932, upper, lower, lead);
}

// UTF-16 text in code page 1252, "?" for what it lacks (the readers' ANSI converter).
inline std::string ToAnsi1252(std::u16string_view wide) {
  std::string out;
  for (char16_t u : wide) {
    int b = cp1252::FromUtf16(u);
    out.push_back(b < 0 ? '?' : char(b));
  }
  return out;
}

}  // namespace qv::testing
