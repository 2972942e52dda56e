#include "platform/sim/sim_code_page.h"

#include <gtest/gtest.h>

#include "common/codepage1252.h"

namespace qv::platform::sim {
namespace {

// Texts in the tests are UTF-8 (the source) or the code page's bytes.
TEST(SimCodePage, ConvertsAsTheSystemsTables) {
  struct Case {
    uint32_t page;
    const char* utf8;
    std::string ansi;
  } cases[] = {
      {1252, "caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80"},
      {1251, "\xD0\x9F\xD0\xA3\xD0\xA2\xD0\xAC \xD1\x91", "\xCF\xD3\xD2\xDC \xB8"},  // "ПУТЬ ё"
      {932, "\xE8\xA1\xA8", "\x95\x5C"},                                             // "表"
      {932, "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88", "\x83\x5C\x83\x74\x83\x67"},     // "ソフト"
      {932, "a\xEF\xBD\xB1", "a\xB1"},                                               // half-width "ｱ"
      {932, "C:\\", "C:\\"},
  };
  for (const auto& c : cases) {
    const SimCodePage& page = SimCodePageOf(c.page);
    EXPECT_EQ(page.FromUtf8(c.utf8), c.ansi) << c.page << " " << c.utf8;
    EXPECT_EQ(page.ToUtf8(c.ansi), c.utf8) << c.page << " " << c.utf8;
  }
}

TEST(SimCodePage, CharactersTheCodePageLacksBecomeQuestionMarks) {
  EXPECT_EQ(SimCodePageOf(932).FromUtf8("\xC3\xA9|\xE0\xB8\x81"), "?|?");  // "é|ก"
  EXPECT_EQ(SimCodePageOf(1251).FromUtf8("\xE8\xA1\xA8"), "?");
  // A character beyond the basic plane is one "?".
  EXPECT_EQ(SimCodePageOf(932).FromUtf16(u"a\U0001F600b"), "a?b");
  // The yen sign is not the backslash, whatever a best fit would make of it.
  EXPECT_EQ(SimCodePageOf(932).FromUtf8("\xC2\xA5"), "?");
}

TEST(SimCodePage, LetterCaseOfSingleByteCharactersOnly) {
  const text::CodePage& cyrillic = SimCodePageOf(1251).Description();
  EXPECT_EQ(cyrillic.upper[0xEF], 0xCF);  // п П
  EXPECT_EQ(cyrillic.lower[0xA8], 0xB8);  // Ё ё
  EXPECT_EQ(cyrillic.upper[0x83], 0x81);  // ѓ Ѓ
  EXPECT_EQ(cyrillic.upper['q'], 'Q');
  EXPECT_FALSE(cyrillic.doubleByte);

  const text::CodePage& japanese = SimCodePageOf(932).Description();
  EXPECT_TRUE(japanese.doubleByte);
  for (int b = 0; b < 256; ++b) {
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(japanese.lead[b], lead) << b;
    const int upper = b >= 'a' && b <= 'z' ? b - 32 : b;
    EXPECT_EQ(japanese.upper[b], upper) << b;
  }

  // Code page 1252 keeps the tables the engine starts with.
  const text::CodePage& western = SimCodePageOf(1252).Description();
  const text::CodePage builtIn = text::CodePage::Windows1252();
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(western.upper[b], builtIn.upper[b]) << b;
    EXPECT_EQ(western.lower[b], builtIn.lower[b]) << b;
  }
  EXPECT_EQ(SimCodePageOf(437).Number(), 1252u);
}

}  // namespace
}  // namespace qv::platform::sim
