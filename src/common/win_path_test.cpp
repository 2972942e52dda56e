/*
 * Tests path splitting and joining. Table cases check folder, file name, extension and base name
 * together. A code page 932 group checks that names ending in a character whose second byte is
 * 0x5C stay whole, and that their 0x5C is never treated as a backslash.
 */
#include "common/win_path.h"

#include <gtest/gtest.h>

#include "common/code_page.h"
#include "support/code_pages.h"

namespace qv::winpath {
namespace {

TEST(WinPath, Parts) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* ext;
    const char* base;
  } cases[] = {
      {"C:\\Setup\\product.exe", "C:\\Setup\\", "product.exe", ".exe", "product"},
      {"C:product.tar.gz", "C:", "product.tar.gz", ".gz", "product.tar"},
      {"\\\\srv\\share\\a", "\\\\srv\\share\\", "a", "", "a"},
      {"name", "", "name", "", "name"},
      {"C:\\dir.d\\file", "C:\\dir.d\\", "file", "", "file"},
      {"C:\\dir\\", "C:\\dir\\", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(BaseName(c.path), c.base) << c.path;
  }
}

TEST(WinPath, Backslashes) {
  EXPECT_EQ(IncludeTrailingBackslash("C:\\a"), "C:\\a\\");
  EXPECT_EQ(IncludeTrailingBackslash("C:\\a\\"), "C:\\a\\");
  EXPECT_EQ(ExcludeTrailingBackslash("C:\\a\\"), "C:\\a");
  EXPECT_EQ(Combine("C:\\a", "b"), "C:\\a\\b");
  EXPECT_EQ(ChangeFileExt("C:\\a.b\\setup.exe", ".res"), "C:\\a.b\\setup.res");
  EXPECT_EQ(ChangeFileExt("C:\\a.b\\setup", ".res"), "C:\\a.b\\setup.res");
}

TEST(WinPath, AbsoluteAndComponents) {
  EXPECT_TRUE(IsAbsolute("C:\\x"));
  EXPECT_TRUE(IsAbsolute("\\\\srv\\x"));
  // No separator follows the colon, so the path is relative to the drive's current folder.
  EXPECT_FALSE(IsAbsolute("C:x"));
  EXPECT_FALSE(IsAbsolute("x\\y"));
  // Both separators count, and the empty components from "\\\\" and the trailing backslash are
  // dropped.
  EXPECT_EQ(Components("a\\\\b/c\\"), (std::vector<std::string>{"a", "b", "c"}));
}

// Folder names ending in a character whose second byte is 0x5C: "表" (0x95 0x5C) and
// "ソ" (0x83 0x5C) in code page 932.
TEST(WinPath, DoubleByteNamesEndingIn5CAreNotSeparated) {
  text::ScopedAnsiCodePage japanese(testing::Japanese932());
  const std::string table = "\x95\x5C", so = "\x83\x5C";
  struct Case {
    std::string path, folder, name, ext, base;
  } cases[] = {
      {"C:\\" + table + "\\a.txt", "C:\\" + table + "\\", "a.txt", ".txt", "a"},
      {"C:\\" + table, "C:\\", table, "", table},
      {"C:\\" + so + table, "C:\\", so + table, "", so + table},
      {"C:\\x\\" + so + ".d\\" + so, "C:\\x\\" + so + ".d\\", so, "", so},
      {table + "." + table, "", table + "." + table, "." + table, table},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(BaseName(c.path), c.base) << c.path;
  }
  EXPECT_EQ(IncludeTrailingBackslash("C:\\" + table), "C:\\" + table + "\\");
  // Nothing is removed, since the last byte is a second byte.
  EXPECT_EQ(ExcludeTrailingBackslash("C:\\" + table), "C:\\" + table);
  EXPECT_EQ(ExcludeTrailingBackslash("C:\\" + table + "\\"), "C:\\" + table);
  EXPECT_EQ(Combine("C:\\" + so, "b"), "C:\\" + so + "\\b");
  EXPECT_EQ(ChangeFileExt("C:\\" + table + ".d\\" + table, ".res"), "C:\\" + table + ".d\\" + table + ".res");
  EXPECT_EQ(Components("C:\\" + table + "\\" + so + "/x"), (std::vector<std::string>{"C:", table, so, "x"}));
  // Offset 4 is the 0x5C second byte of "表".
  EXPECT_FALSE(IsDelimiter("C:\\" + table, 4));
  EXPECT_TRUE(IsDelimiter("C:\\" + table, 2));
  // The colon counts as a delimiter.
  EXPECT_TRUE(IsDelimiter("C:\\" + table, 1));
}

}  // namespace
}  // namespace qv::winpath
