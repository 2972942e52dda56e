/*
 * Checks StaysInside against a table of names and checks the tree and copy helpers on a simulated
 * machine under a temporary root. Each fixture test sets up files with Put, runs one helper and
 * reads the results back through the same FileSystem.
 */
#include "media/cache_folders.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"

namespace qv::media {
namespace {

// Each way out is covered: rooted paths, drives, shares, "." and ".." components, dots-only names
// and an empty component. "a..b" shows that dots inside a name are allowed.
TEST(StaysInsideTest, RefusesEveryWayOutOfTheFolder) {
  struct Case {
    const char* path;
    bool inside;
  } cases[] = {
      {"", true},
      {"OFFLINE\\3D6A0028\\B51BE994\\", true},
      {"Web1/a/one.txt", true},
      {"a..b\\c.txt", true},
      {"..\\evil.txt", false},
      {"a\\..\\..\\evil.txt", false},
      {"a/../../evil.txt", false},
      {"a\\...\\evil.txt", false},
      {"a\\.\\b", false},
      {"\\Windows\\evil.txt", false},
      {"/etc/evil", false},
      {"C:\\Evil\\x.txt", false},
      {"C:evil.txt", false},
      {"\\\\server\\share\\x", false},
      {"a\\\\b", false},
  };
  // The path is printed with a failure so that the failing case can be found.
  for (const auto& c : cases) EXPECT_EQ(StaysInside(c.path), c.inside) << c.path;
}

// Members are declared in order of use: machine_ is built from root_'s path, and files_ refers
// into machine_.
class CacheFoldersTest : public ::testing::Test {
 protected:
  platform::sim::testing::TempRoot root_;
  platform::sim::SimPlatform machine_{root_.Path()};
  platform::FileSystem& files_ = machine_.Files();

  void Put(const std::string& path, const std::string& bytes) {
    // The parent folder is taken up to the last backslash, so paths given to Put must use
    // backslashes.
    files_.CreateFolderTree(path.substr(0, path.rfind('\\')));
    ASSERT_EQ(files_.WriteWholeFile(path, bytes), platform::kSuccess) << path;
  }
  std::string Read(const std::string& path) {
    std::string bytes;
    // Errors are ignored, so a missing file reads as an empty string.
    files_.ReadWholeFile(path, bytes);
    return bytes;
  }
};

TEST_F(CacheFoldersTest, MoveTreeReplacesReadOnlyTargetsAndRemovesTheSource) {
  Put("C:\\From\\a.txt", "new a");
  Put("C:\\From\\sub\\deeper\\b.txt", "b");
  Put("C:\\To\\a.txt", "old a");
  // The read-only target can only be replaced through PlaceReplacing's clear-and-retry.
  files_.SetAttributes("C:\\To\\a.txt", platform::attr::kReadOnly);

  ASSERT_TRUE(MoveTree(files_, "C:\\From\\", "C:\\To\\", true, true));
  EXPECT_EQ(Read("C:\\To\\a.txt"), "new a");
  EXPECT_EQ(Read("C:\\To\\sub\\deeper\\b.txt"), "b");
  EXPECT_FALSE(files_.FolderExists("C:\\From"));
  uint32_t a = 0;
  ASSERT_EQ(files_.Attributes("C:\\To\\sub", a), platform::kSuccess);
  // "C:\To\sub" did not exist, so CreateCacheFolder made it and compressed it.
  EXPECT_TRUE(a & platform::attr::kCompressed);
}

TEST_F(CacheFoldersTest, MoveTreeStopsAtAFileItCannotPlaceAndKeepsTheSource) {
  Put("C:\\From\\a.txt", "a");
  Put("C:\\From\\b.txt", "b");
  // Every move of b.txt fails. No file is in its way, so PlaceReplacing returns the error without
  // retrying.
  machine_.Faults().Add(platform::sim::FaultRule::On(platform::sim::FaultOp::Move, "*\\b.txt",
                                                     platform::kErrorAccessDenied));
  EXPECT_FALSE(MoveTree(files_, "C:\\From", "C:\\To", true, false));
  // The source stays because MoveTree deletes it only after a complete walk.
  EXPECT_TRUE(files_.FileExists("C:\\From\\b.txt"));
}

TEST_F(CacheFoldersTest, CopyToCacheFolderCopiesOnlyWhatDiffersInSize) {
  Put("C:\\Setup\\setup.exe", "12345");
  // The target folder is missing at first. A missing target counts as 0 bytes against the source's
  // 5, so the copy is made.
  CopyToCacheFolder(files_, "C:\\Setup\\setup.exe", "C:\\Keep\\Copy\\setup.exe", false);
  EXPECT_EQ(Read("C:\\Keep\\Copy\\setup.exe"), "12345");
  // Same size: taken for the same file and left alone.
  Put("C:\\Keep\\Copy\\setup.exe", "abcde");
  CopyToCacheFolder(files_, "C:\\Setup\\setup.exe", "C:\\Keep\\Copy\\setup.exe", false);
  EXPECT_EQ(Read("C:\\Keep\\Copy\\setup.exe"), "abcde");
  // No drive: nothing happens.
  CopyToCacheFolder(files_, "C:\\Setup\\setup.exe", "Relative\\setup.exe", false);
  EXPECT_FALSE(files_.FolderExists("C:\\Relative"));
}

}  // namespace
}  // namespace qv::media
