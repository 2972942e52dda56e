/*
 * Checks that the NT value and the wininit.ini text round-trip through their append and parse
 * functions. The checks cover the byte layout of the value, a value without its closing text, an
 * empty value, and where a new line lands in four shapes of wininit.ini.
 */
#include "platform/restart.h"

#include <gtest/gtest.h>

namespace qv::platform {
namespace {

TEST(PendingRenames, AppendsToTheNtValueAndReadsItBack) {
  std::string value;
  value = AppendPendingRename(value, {"C:\\a.tmp", "", false});
  value = AppendPendingRename(value, {"C:\\b.new", "C:\\b.dll", true});
  value = AppendPendingRename(value, {"C:\\c.new", "C:\\c.dll", false});
  // sizeof counts the literal's own terminating zero, which supplies the closing empty text after
  // the last pair.
  const char kExpected[] = "\\??\\C:\\a.tmp\0\0\\??\\C:\\b.new\0!\\??\\C:\\b.dll\0\\??\\C:\\c.new\0\\??\\C:\\c.dll\0";
  EXPECT_EQ(value, std::string(kExpected, sizeof kExpected));
  EXPECT_EQ(ParsePendingRenames(value),
            (std::vector<PendingFileOperation>{
                {"C:\\a.tmp", "", false}, {"C:\\b.new", "C:\\b.dll", true}, {"C:\\c.new", "C:\\c.dll", false}}));
  // A value some other program left without its closing empty text.
  EXPECT_EQ(ParsePendingRenames(std::string("\\??\\C:\\x\0\\??\\C:\\y", 17)),
            (std::vector<PendingFileOperation>{{"C:\\x", "C:\\y", false}}));
  EXPECT_TRUE(ParsePendingRenames({}).empty());
}

// The four cases are: an empty file; a [Rename] section followed by another section; a last line
// without its line break; and a file with no [rename] section at all.
TEST(PendingRenames, AddsToTheEndOfWininitsRenameSection) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"", "[rename]\r\nNUL=C:\\X.TMP\r\n"},
      {"[Rename]\r\nC:\\A.DLL=C:\\A.NEW\r\n[Other]\r\nK=V\r\n",
       "[Rename]\r\nC:\\A.DLL=C:\\A.NEW\r\nNUL=C:\\X.TMP\r\n[Other]\r\nK=V\r\n"},
      {"[rename]\r\nNUL=C:\\Y.TMP", "[rename]\r\nNUL=C:\\Y.TMP\r\nNUL=C:\\X.TMP\r\n"},
      {"[Other]\r\nK=V", "[Other]\r\nK=V\r\n[rename]\r\nNUL=C:\\X.TMP\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppendWininitRename(c.before, {"C:\\X.TMP", "", false}), c.after) << c.before;
  }
  // Parsing back gives the existing rename with replace set, and the "NUL" line as a delete.
  EXPECT_EQ(ParseWininitRenames(cases[1].after),
            (std::vector<PendingFileOperation>{{"C:\\A.NEW", "C:\\A.DLL", true}, {"C:\\X.TMP", "", false}}));
}

}  // namespace
}  // namespace qv::platform
