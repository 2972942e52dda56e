#pragma once
// The ANSI code pages a simulated Windows can have: 1252 (western), 1251 (Cyrillic) and
// 932 (Japanese, double-byte). Texts convert as the system's tables convert them; the
// letter case of single-byte characters follows Unicode, and double-byte characters
// have none (CharUpperA leaves them alone).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"

namespace qv::platform::sim {

class SimCodePage {
 public:
  explicit SimCodePage(uint32_t number);

  uint32_t Number() const { return description_.number; }
  // The case tables and lead bytes, as the engine installs them.
  const text::CodePage& Description() const { return description_; }

  std::u16string ToUtf16(std::string_view ansi) const;
  // A character the code page lacks becomes "?".
  std::string FromUtf16(std::u16string_view text) const;
  // Host names and text files of the simulated machine are UTF-8.
  std::string ToUtf8(std::string_view ansi) const;
  std::string FromUtf8(std::string_view utf8) const;

 private:
  static constexpr uint16_t kNone = 0xFFFF;

  void Load1252();
  void LoadSingleByte(const char* name);
  void Load932();
  void DeriveCase();

  text::CodePage description_;
  char16_t single_[256] = {};
  // Characters of two bytes by lead << 8 | trail; 0 where the pair means nothing.
  std::vector<char16_t> pairs_;
  // Each UTF-16 unit's byte (below 0x100) or byte pair (lead << 8 | trail), or kNone.
  std::vector<uint16_t> fromUnit_;
};

// The code page of that number; 1252 for one the simulated machine does not know.
const SimCodePage& SimCodePageOf(uint32_t number);

}  // namespace qv::platform::sim
