/*
 * Tests the text helpers under the default ANSI code page and under code page 932, which
 * ScopedAnsiCodePage switches in for a scope. Under 932 they check that case folding, searching,
 * replacing and hashing never treat the second byte of a character as a character of its own.
 * Table-driven cases cover line splitting and integer parsing at the int64 limits.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include "common/code_page.h"
#include "support/code_pages.h"

namespace qv::text {
namespace {

TEST(Text, CaseFoldingFollowsTheAnsiCodePage) {
  EXPECT_EQ(UpperCase("abc\xE9\xFF"), "ABC\xC9\x9F");
  EXPECT_EQ(LowerCase("ABC\xC9\x8A"), "abc\xE9\x9A");
  EXPECT_EQ(UpperCase("\xF7"), "\xF7");  // the division sign has no case
  EXPECT_TRUE(EqualsNoCase("Title\xC9", "tITLE\xE9"));
  EXPECT_FALSE(EqualsNoCase("Title", "Titles"));
  // Names that are equal ignoring case must hash alike, which keying hashed containers by
  // EqualsNoCase depends on.
  EXPECT_EQ(HashNoCase("SUPPORTDIR"), HashNoCase("supportDir"));
}

TEST(Text, FindAndReplaceIgnoringCase) {
  EXPECT_EQ(FindNoCase("one $NewLine$ two", "$NEWLINE$"), 4u);
  EXPECT_EQ(FindNoCase("abc", "abcd"), std::string::npos);
  // Both spellings of the pattern are replaced, and the search continues after each replacement.
  EXPECT_EQ(ReplaceAllNoCase("a#X#b#x#", "#x#", "1"), "a1b1");
  // Matches do not overlap: once "aa" at 0 is replaced, only one "a" is left.
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
}

TEST(Text, SplitLinesAcceptsEveryLineEnd) {
  struct Case {
    std::string in;
    std::vector<std::string> out;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"\r\n\r\n", {"", ""}},
  };
  // The input is streamed with each failure so the failing case can be told apart.
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.in), c.out) << c.in;
}

TEST(Text, Integers) {
  struct Case {
    const char* in;
    bool ok;
    int64_t value;
  } cases[] = {
      {"0", true, 0},           {" 42 ", true, 42},
      {"-7", true, -7},         {"+3", true, 3},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"", false, 0},           {"-", false, 0},
      {"12a", false, 0},        {"1 2", false, 0},
      {"0x10", false, 0},
  };
  for (const auto& c : cases) {
    int64_t v = 0;
    EXPECT_EQ(ParseInt64(c.in, v), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.in;
    }
  }
  int32_t small = 0;
  EXPECT_FALSE(ParseInt32("2147483648", small));
  // INT32_MIN is accepted even though its magnitude exceeds INT32_MAX.
  EXPECT_TRUE(ParseInt32("-2147483648", small));
}

TEST(Text, NewlineToken) {
  EXPECT_EQ(NewlinesToToken("a\r\nb"), "a$NEWLINE$b");
  EXPECT_EQ(TokenToNewlines("a$newline$b$NEWLINE$"), "a\r\nb\r\n");
  EXPECT_EQ(TokenToNewlines(NewlinesToToken("x\r\ny")), "x\r\ny");
}

// In code page 932 only single-byte characters have letter case; the second byte of a
// double-byte character ("ア" 0x83 0x41, "ヂ" 0x83 0x61, "表" 0x95 0x5C) is never a
// letter or a backslash of its own.
TEST(Text, DoubleByteCharactersKeepTheirBytes) {
  // The switch lasts until `japanese` leaves its scope; a later test checks that the page comes
  // back.
  ScopedAnsiCodePage japanese(testing::Japanese932());
  EXPECT_EQ(UpperCase("a\x83\x61" "b"), "A\x83\x61" "B");
  EXPECT_EQ(LowerCase("A\x83\x41" "B"), "a\x83\x41" "b");
  // The second bytes differ as a case change of a single-byte letter would, yet the two characters
  // must not compare equal.
  EXPECT_FALSE(EqualsNoCase("\x83\x41", "\x83\x61"));  // ア and ヂ
  EXPECT_TRUE(EqualsNoCase("Dir\x95\x5C", "dIR\x95\x5C"));
  EXPECT_EQ(HashNoCase("NAME\x83\x41"), HashNoCase("name\x83\x41"));
  EXPECT_TRUE(EndsWithNoCase("C:\\X\\", "\\"));
  // The last 0x5C is the second byte of "表", so the path does not end in a backslash.
  EXPECT_FALSE(EndsWithNoCase("C:\\\x95\x5C", "\\"));
  // The bytes agree, but the prefix would end inside a character.
  EXPECT_FALSE(StartsWithNoCase("\x83\x41", "\x83"));

  // Searches start and end at characters only.
  struct Case {
    std::string hay, needle;
    size_t at;
  } finds[] = {
      {"\x95\x5C\\", "\\", 2},
      {"\x83\x41" "a", "A", 2},
      {"\x83\x41\x83\x41", "\x41\x83", std::string::npos},
      {"x\x83\x5C\x83\x5C", "\x5C\x83", std::string::npos},
      {"\x95\x5C\x95\x5C", "\x95\x5C", 0},
      {"ab\x95", "b\x95", 1},  // a lead byte alone at the end is a character
  };
  for (const auto& c : finds) {
    EXPECT_EQ(FindNoCase(c.hay, c.needle), c.at) << c.hay;
    // Find and FindNoCase differ only in the second case, where "A" matches the single-byte "a" at
    // 2 only when case is ignored.
    EXPECT_EQ(Find(c.hay, c.needle), c.hay == "\x83\x41" "a" ? std::string::npos : c.at) << c.hay;
  }
  EXPECT_EQ(FindChar("\x95\x5C\\", '\\'), 2u);
  EXPECT_EQ(FindChar("\x95\x5C\\", '\\', 1), 2u);  // from inside a character: the next one
  EXPECT_EQ(FindLastChar("a\\\x95\x5C", '\\'), 1u);
  // The 0x5C at 4 is a second byte, so the last backslash is the one at 2.
  EXPECT_EQ(FindLast("\\a\\\x95\x5C", "\\"), 2u);
  // The 0x5C of "表" and the backslash after it are not a "\\\\" pair; only the real double
  // backslash collapses.
  EXPECT_EQ(ReplaceAll("C:\\\x95\x5C\\\\x", "\\\\", "\\"), "C:\\\x95\x5C\\x");
  // The second byte 0x61 is not folded to match "A"; only the single-byte "a" is replaced.
  EXPECT_EQ(ReplaceAllNoCase("\x83\x61" "a", "A", "-"), "\x83\x61-");
  EXPECT_FALSE(IsCharStart("\x95\x5C", 1));
  EXPECT_TRUE(IsCharStart("\x95\x5C", 2));
}

TEST(Text, TheCodePageIsSwitchedForAScopeOnly) {
  {
    ScopedAnsiCodePage japanese(testing::Japanese932());
    EXPECT_EQ(AnsiCodePage().number, 932u);
    EXPECT_TRUE(IsLeadByte(0x95));
  }
  // Leaving the scope restores the default page, which these tests expect to be 1252.
  EXPECT_EQ(AnsiCodePage().number, 1252u);
  EXPECT_FALSE(IsLeadByte(0x95));
  EXPECT_EQ(UpperCase("\xE9"), "\xC9");
}

// Each unit becomes its low byte followed by its high byte.
TEST(Text, Utf16Bytes) { EXPECT_EQ(Utf16LeBytes(u"A\u20AC"), std::string("A\0\xAC\x20", 4)); }

}  // namespace
}  // namespace qv::text
