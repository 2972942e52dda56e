/*
 * Tests the path helpers against worked cases. FullPathOf is checked on relative, drive-relative,
 * UNC and "\\?\" inputs against a current folder; CheckName on refused characters and length;
 * IsWithin on name boundaries; and the 8.3 short-name test and maker. Under code page 932 the same
 * functions are checked where a character's second byte equals a separator or a refused character.
 */
#include "platform/sim/sim_path.h"

#include <gtest/gtest.h>

#include "common/code_page.h"
#include "support/code_pages.h"

namespace qv::platform::sim {
namespace {

TEST(FullPathOfTest, FollowsGetFullPathName) {
  // The current folder is on C:, so "C:rel" resolves inside it while "D:rel" goes to the root of
  // D:, and ".." past the root is dropped rather than refused.
  const char* current = "C:\\Work\\Sub";
  struct Case {
    const char* path;
    const char* full;
  } cases[] = {
      {"a.txt", "C:\\Work\\Sub\\a.txt"},
      {"..\\a.txt", "C:\\Work\\a.txt"},
      {"..\\..\\..\\..\\a.txt", "C:\\a.txt"},
      {"\\a.txt", "C:\\a.txt"},
      {".", "C:\\Work\\Sub"},
      {"C:", "C:\\Work\\Sub"},
      {"C:rel", "C:\\Work\\Sub\\rel"},
      {"D:rel", "D:\\rel"},
      {"D:\\x\\.\\y\\..\\z", "D:\\x\\z"},
      {"C:/a//b/", "C:\\a\\b\\"},
      {"C:\\", "C:\\"},
      {"C:\\a\\name.", "C:\\a\\name"},
      {"C:\\a\\name. . ", "C:\\a\\name"},
      {"C:\\a.\\b", "C:\\a\\b"},
      {"C:\\a..\\b", "C:\\a..\\b"},
      {"\\\\server\\share\\x\\..\\y", "\\\\server\\share\\y"},
      {"\\\\?\\C:\\x", "C:\\x"},
      {"\\\\?\\UNC\\server\\share\\x", "\\\\server\\share\\x"},
      {"\\\\server", "\\\\server"},
      {"", ""},
  };
  // Streaming the input names the failing case.
  for (const auto& c : cases) EXPECT_EQ(FullPathOf(c.path, current), c.full) << c.path;
}

// Only bytes below 32 and the listed punctuation are refused; 0xE9 passes because the test reads
// the byte as unsigned.
TEST(CheckNameTest, RefusesWhatWindowsRefuses) {
  EXPECT_EQ(CheckName("Read Me (1).txt"), kSuccess);
  EXPECT_EQ(CheckName("caf\xE9"), kSuccess);
  for (const char* bad : {"a<b", "a>b", "a:b", "a\"b", "a|b", "a?b", "a*b", "tab\there"})
    EXPECT_EQ(CheckName(bad), kErrorInvalidName) << bad;
  // The length keeps the NUL inside the name.
  EXPECT_EQ(CheckName(std::string("a\0b", 3)), kErrorInvalidName);
  EXPECT_EQ(CheckName(std::string(256, 'n')), kErrorFilenameExcedRange);
}

// Matching ignores case and trailing separators; "C:\" trims to "C:", so "C:\x" matches because
// the next character is '\'.
TEST(IsWithinTest, StopsAtNameBoundaries) {
  EXPECT_TRUE(IsWithin("c:\\windows\\SYSTEM32\\x", "C:\\Windows\\System32"));
  EXPECT_TRUE(IsWithin("C:\\Windows\\System32\\", "C:\\Windows\\System32"));
  EXPECT_TRUE(IsWithin("C:\\x", "C:\\"));
  EXPECT_FALSE(IsWithin("C:\\Windows\\System32x", "C:\\Windows\\System32"));
  EXPECT_FALSE(IsWithin("C:\\Windows", "C:\\Windows\\System32"));
}

// IsShortName needs a stem of 1 to 8 characters and an extension of at most 3, so "name." (empty
// extension), ".profile" (empty stem) and "a.b.c" (a '.' inside "b.c") all fail.
TEST(ShortNameTest, TellsAndMakesEightDotThreeNames) {
  for (const char* name : {"README.TXT", "readme.txt", "A", "SYSTEM32", "x.y", "WIN~1.INI", "caf\xE9.doc", "A-B_C!"})
    EXPECT_TRUE(IsShortName(name)) << name;
  for (const char* name : {"Program Files", "LONGNAME9", "a.html", "a.b.c", ".profile", "a+b.txt", "a,b", "a[1]",
                           "name.", "", "a;b", "x=y"})
    EXPECT_FALSE(IsShortName(name)) << name;

  struct Case {
    const char* longName;
    int number;
    const char* shortName;
  } cases[] = {
      {"Program Files", 1, "PROGRA~1"},
      {"Program Files (x86)", 2, "PROGRA~2"},
      {"Setup Data.backup", 2, "SETUPD~2.BAC"},
      {"my documents", 1, "MYDOCU~1"},
      {"a.b.c.txt", 1, "ABC~1.TXT"},
      {"a+b=c.text", 1, "A_B_C~1.TEX"},
      {".profile", 1, "PROFIL~1"},
      {"Long Stem Name", 12, "LONGS~12"},
      {"ab.html", 3, "AB~3.HTM"},
      {"caf\xE9 menu", 1, "CAF\xC9ME~1"},
  };
  // For "Setup Data.backup", 2: the stem becomes "SETUPDATA" and the tail "~2" leaves 6 bytes,
  // giving "SETUPD~2.BAC"; with number 12 the tail "~12" leaves 5, giving "LONGS~12".
  for (const auto& c : cases) EXPECT_EQ(MakeShortName(c.longName, c.number), c.shortName) << c.longName;
}

// Code page 932: "表" (0x95 0x5C) and "ソ" (0x83 0x5C) end in the byte of a backslash,
// "ポ" (0x83 0x7C) in that of "|"; none of them is a separator or a refused character.
TEST(DoubleBytePathTest, NamesKeepTheirSecondBytes) {
  // Switches the ANSI code page to 932 while this test runs, so lead bytes start two-byte
  // characters.
  text::ScopedAnsiCodePage japanese(qv::testing::Japanese932());
  const std::string table = "\x95\x5C", so = "\x83\x5C", po = "\x83\x7C";
  // The 0x5C second bytes are not taken as separators, so ".." removes only "a".
  EXPECT_EQ(FullPathOf("C:\\" + table + "\\a\\..\\" + so, "C:\\"), "C:\\" + table + "\\" + so);
  EXPECT_EQ(FullPathOf(table, "C:\\" + so), "C:\\" + so + "\\" + table);
  EXPECT_EQ(FullPathOf("\\\\srv" + table + "\\share\\x", "C:\\"), "\\\\srv" + table + "\\share\\x");
  SplitPath split;
  ASSERT_TRUE(Split("C:\\" + table + "\\" + so, split));
  EXPECT_EQ(split.names, (std::vector<std::string>{table, so}));
  EXPECT_FALSE(split.trailingSeparator);
  EXPECT_EQ(CheckName(po + table), kSuccess);
  // The '|' after the double-byte character is refused, while in 465 the 0x7C inside "ポ" is not.
  EXPECT_EQ(CheckName(po + "|"), kErrorInvalidName);
  EXPECT_TRUE(IsWithin("C:\\" + so + "\\x", "C:\\" + so));
  EXPECT_FALSE(IsWithin("C:\\" + so + "x", "C:\\" + so));
  // Short names keep double-byte characters whole and cut between characters.
  EXPECT_TRUE(IsShortName(so + table + ".txt"));
  // The stem is 9 bytes and "~1" leaves 6; "A", "ソ" and "\x83\x74" fill 5, and the next two-byte
  // character would make 7, so the cut falls at 5.
  EXPECT_EQ(MakeShortName("a" + so + "\x83\x74\x83\x67" + table, 1), "A" + so + "\x83\x74~1");
  EXPECT_EQ(MakeShortName("\x83\x61" "bc defgh.txt", 1), "\x83\x61" "BCDE~1.TXT");
}

}  // namespace
}  // namespace qv::platform::sim
