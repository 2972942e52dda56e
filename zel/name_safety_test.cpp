/*
 * Checks SafeRelativePath against a table of names, each either accepted with its expected
 * relative path or refused. It then repeats the check under a Japanese code page where a
 * double-byte character's second byte equals a backslash. It also checks that the refusal text
 * carries the entry's name.
 */
#include "zel/name_safety.h"

#include <gtest/gtest.h>

#include "common/code_page.h"
#include "support/code_pages.h"

namespace zel {
namespace {

struct NameCase {
  const char* name;
  const char* relative;  // null: refused
};

TEST(NameSafety, KeepsNamesBelowTheDestination) {
  // The accepted names show dots inside names, names that only resemble devices, and doubled or
  // trailing separators being kept or normalized. The refused names cover parent components,
  // absolute and UNC names, colons, devices and names with nothing left.
  const NameCase cases[] = {
      {"a.txt", "a.txt"},
      {"docs/readme.txt", "docs\\readme.txt"},
      {"docs\\sub\\x.bin", "docs\\sub\\x.bin"},
      {"./a/./b", "a\\b"},
      {"a//b", "a\\b"},
      {"a/b/", "a\\b"},
      {"..foo", "..foo"},
      {"foo..", "foo.."},
      {"console.txt", "console.txt"},
      {"com10", "com10"},
      {"..\\evil.txt", nullptr},
      {"../evil.txt", nullptr},
      {"a/../../b", nullptr},
      {"a\\..\\b", nullptr},
      {"a/..", nullptr},
      {"a/.. /b", nullptr},
      {"a/.../b", nullptr},
      {"/abs", nullptr},
      {"\\abs", nullptr},
      {"\\\\srv\\share\\x", nullptr},
      {"//srv/share/x", nullptr},
      {"C:\\x", nullptr},
      {"C:x", nullptr},
      {"c:/x", nullptr},
      {"file.txt:stream", nullptr},
      {"CON", nullptr},
      {"sub/nul.txt", nullptr},
      {"Com1", nullptr},
      {"lpt9.log", nullptr},
      {"aux .txt", nullptr},
      {"", nullptr},
      {"./", nullptr},
  };
  for (const auto& c : cases) {
    std::string relative, reason;
    bool safe = SafeRelativePath(c.name, relative, &reason);
    if (c.relative) {
      EXPECT_TRUE(safe) << c.name << ": " << reason;
      EXPECT_EQ(relative, c.relative) << c.name;
    } else {
      EXPECT_FALSE(safe) << c.name << " gave " << relative;
      // Every refusal must also fill in a reason.
      EXPECT_FALSE(reason.empty()) << c.name;
    }
  }
}

// In code page 932 "表" is 0x95 0x5C: its second byte neither separates nor doubles a
// separator.
TEST(NameSafety, DoubleByteNamesKeepTheirSecondBytes) {
  // The code page holds only for this test's scope, so CharLength treats 0x95 as a lead byte here.
  qv::text::ScopedAnsiCodePage japanese(qv::testing::Japanese932());
  std::string relative;
  // The doubled backslash after the character collapses into one separator, while the character's
  // own 0x5C byte stays in the name.
  ASSERT_TRUE(SafeRelativePath("\x95\x5C\\\\a.txt", relative));
  EXPECT_EQ(relative, "\x95\x5C\\a.txt");
  ASSERT_TRUE(SafeRelativePath("\x95\x5C.txt", relative));
  EXPECT_EQ(relative, "\x95\x5C.txt");
  // The ".." components after the character are still found and refused.
  EXPECT_FALSE(SafeRelativePath("\x95\x5C\\..\\..\\x", relative));
}

TEST(NameSafety, RefusalTextNamesTheEntry) {
  std::string text = UnsafeNameText("..\\evil.txt", "it has a \"..\" component");
  EXPECT_NE(text.find("..\\evil.txt"), std::string::npos);
  EXPECT_NE(text.find("outside the destination"), std::string::npos);
}

}  // namespace
}  // namespace zel
