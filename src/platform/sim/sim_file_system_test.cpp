/*
 * Tests of the simulated file system, driven only through its public calls and checked against the
 * error codes and side effects that the matching Windows calls give. Each test gets a fresh
 * fixture: a temporary host root, an empty fault plan and a SimFileSystem over both. Entries
 * written through the simulation appear as host files under the root, and host files placed there
 * directly are seen by the simulation. Rules added to faults_ make matching calls fail until they
 * are cleared. Derived fixtures set the machine's rules in SetUp, before any test body runs.
 */
#include "platform/sim/sim_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "common/code_page.h"
#include "common/win_path.h"
#include "platform/sim/sim_code_page.h"
#include "platform/sim/sim_test_root.h"

namespace qv::platform::sim {
namespace {

// Helpers that turn a failed call into a test failure tagged with the path, so each case table can
// keep one line per case.
class SimFileSystemTest : public ::testing::Test {
 protected:
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
  // void; on failure the caller's comparison of the returned bytes fails as well.
  std::string Read(const std::string& path) {
    std::string bytes;
    EXPECT_EQ(files_.ReadWholeFile(path, bytes), kSuccess) << path;
    return bytes;
  }
  // Creates every missing folder above the file first, so a test can write a deep path in one
  // line. An ASSERT failing here returns only from this helper, not from the test, so the checks
  // after a failed write still run.
  void Write(const std::string& path, const std::string& bytes) {
    ASSERT_EQ(files_.CreateFolderTree(winpath::ExtractFilePath(path)), kSuccess) << path;
    ASSERT_EQ(files_.WriteWholeFile(path, bytes), kSuccess) << path;
  }
  // Starts at 0 so that a failed query hands back no bits rather than an uninitialized value.
  uint32_t AttributesOf(const std::string& path) {
    uint32_t a = 0;
    EXPECT_EQ(files_.Attributes(path, a), kSuccess) << path;
    return a;
  }
  // Keeps the order ListFolder reports. Tests compare whole vectors, so both the order and the
  // spelling of each name count.
  std::vector<std::string> Names(const std::string& folder) {
    std::vector<DirEntry> entries;
    EXPECT_EQ(files_.ListFolder(folder, entries), kSuccess) << folder;
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
  }
  // The host path with the root and the separator after it cut off, giving for example
  // "C/Windows/SysWOW64/zel.dll". std::min keeps the start within the string, because substr
  // throws when its position is past the end.
  std::string Relative(const std::string& path) {
    std::string host = files_.HostPath(path);
    return host.substr(std::min(host.size(), root_.Path().size() + 1));
  }

  // Declaration order is construction order: files_ takes root_'s path and a pointer to faults_,
  // so both must be declared before it and must outlive it.
  testing::TempRoot root_;
  FaultPlan faults_;
  SimFileSystem files_{root_.Path(), &faults_};
};

// One write handle and one read handle stay open through every case, so the sharing-violation
// cases have something to collide with. They are released only after the table has run.
TEST_F(SimFileSystemTest, GivesTheErrorsOfTheRealCalls) {
  Write("C:\\full\\inside.txt", "inside");
  Write("C:\\existing.txt", "existing");
  Write("C:\\readonly.txt", "readonly");
  Write("C:\\hidden.txt", "hidden");
  Write("C:\\held.txt", "");
  Write("C:\\reading.txt", "reading");
  ASSERT_EQ(files_.CreateFolder("C:\\empty"), kSuccess);
  ASSERT_EQ(files_.SetAttributes("C:\\readonly.txt", attr::kReadOnly), kSuccess);
  ASSERT_EQ(files_.SetAttributes("C:\\hidden.txt", attr::kHidden), kSuccess);
  ErrorCode e;
  auto holder = files_.OpenWrite("C:\\held.txt", e);
  ASSERT_TRUE(holder);
  auto reader = files_.OpenRead("C:\\reading.txt", e);
  ASSERT_TRUE(reader);

  // Each wrapper also checks that a null handle and a failure code come together, in both
  // directions.
  auto openRead = [&](const char* path) {
    ErrorCode error = kSuccess;
    auto r = files_.OpenRead(path, error);
    EXPECT_EQ(r == nullptr, error != kSuccess);
    return error;
  };
  auto openWrite = [&](const std::string& path) {
    ErrorCode error = kSuccess;
    auto w = files_.OpenWrite(path, error);
    EXPECT_EQ(w == nullptr, error != kSuccess);
    return error;
  };
  auto list = [&](const char* path) {
    std::vector<DirEntry> entries;
    return files_.ListFolder(path, entries);
  };
  uint32_t attributes;
  uint64_t size;
  // Long enough as a whole to draw kErrorFilenameExcedRange in its case. Its folder does not
  // exist, and the case still expects the range error rather than kErrorPathNotFound, so the
  // length is checked before the lookup.
  std::string longName = "C:\\" + std::string(200, 'd') + "\\" + std::string(60, 'f');
  // The calls run in array order against the same files, so a case that changed anything would
  // skew the later cases. The checks after the loop confirm that no case did.
  struct Case {
    const char* what;
    std::function<ErrorCode()> call;
    ErrorCode expected;
  } cases[] = {
      {"read a missing file", [&] { return openRead("C:\\missing.txt"); }, kErrorFileNotFound},
      {"read in a missing folder", [&] { return openRead("C:\\nodir\\x.txt"); }, kErrorPathNotFound},
      {"read below a file", [&] { return openRead("C:\\existing.txt\\x"); }, kErrorPathNotFound},
      {"read a folder", [&] { return openRead("C:\\full"); }, kErrorAccessDenied},
      {"read on a missing drive", [&] { return openRead("Q:\\x.txt"); }, kErrorPathNotFound},
      {"read an empty name", [&] { return openRead(""); }, kErrorPathNotFound},
      {"write a name with <", [&] { return openWrite("C:\\a<b.txt"); }, kErrorInvalidName},
      {"write a name with |", [&] { return openWrite("C:\\full\\a|b"); }, kErrorInvalidName},
      {"write a name with ?", [&] { return openWrite("C:\\a?b"); }, kErrorInvalidName},
      {"create a folder with :", [&] { return files_.CreateFolder("C:\\x:y"); }, kErrorInvalidName},
      {"write a path of 262 characters", [&] { return openWrite(longName); }, kErrorFilenameExcedRange},
      {"create a folder of 250 characters", [&] { return files_.CreateFolder("C:\\" + std::string(247, 'd')); },
       kErrorFilenameExcedRange},
      {"create an existing folder", [&] { return files_.CreateFolder("C:\\full"); }, kErrorAlreadyExists},
      {"create a folder over a file", [&] { return files_.CreateFolder("C:\\existing.txt"); }, kErrorAlreadyExists},
      {"create under a missing parent", [&] { return files_.CreateFolder("C:\\nodir\\sub"); }, kErrorPathNotFound},
      {"create a drive root", [&] { return files_.CreateFolder("C:\\"); }, kErrorAccessDenied},
      {"remove a missing folder", [&] { return files_.RemoveFolder("C:\\nodir"); }, kErrorFileNotFound},
      {"remove a folder below a missing one", [&] { return files_.RemoveFolder("C:\\nodir\\x"); }, kErrorPathNotFound},
      {"remove a folder that is not empty", [&] { return files_.RemoveFolder("C:\\full"); }, kErrorDirNotEmpty},
      {"remove a file as a folder", [&] { return files_.RemoveFolder("C:\\existing.txt"); }, kErrorDirectory},
      {"remove a drive root", [&] { return files_.RemoveFolder("C:\\"); }, kErrorAccessDenied},
      {"remove a missing file", [&] { return files_.RemoveFile("C:\\missing.txt"); }, kErrorFileNotFound},
      {"remove a folder as a file", [&] { return files_.RemoveFile("C:\\empty"); }, kErrorAccessDenied},
      {"remove a read-only file", [&] { return files_.RemoveFile("C:\\readonly.txt"); }, kErrorAccessDenied},
      {"remove a file open for writing", [&] { return files_.RemoveFile("C:\\held.txt"); }, kErrorSharingViolation},
      {"remove a file open for reading", [&] { return files_.RemoveFile("C:\\reading.txt"); },
       kErrorSharingViolation},
      {"write a read-only file", [&] { return openWrite("C:\\readonly.txt"); }, kErrorAccessDenied},
      {"append to a read-only file", [&] { return files_.AppendToFile("C:\\readonly.txt", "x"); },
       kErrorAccessDenied},
      {"replace a hidden file", [&] { return openWrite("C:\\hidden.txt"); }, kErrorAccessDenied},
      {"write a folder", [&] { return openWrite("C:\\full"); }, kErrorAccessDenied},
      {"write in a missing folder", [&] { return openWrite("C:\\nodir\\x"); }, kErrorPathNotFound},
      {"read a file open for writing", [&] { return openRead("C:\\held.txt"); }, kErrorSharingViolation},
      {"write a file open for writing", [&] { return openWrite("C:\\held.txt"); }, kErrorSharingViolation},
      {"write a file open for reading", [&] { return openWrite("C:\\reading.txt"); }, kErrorSharingViolation},
      {"append to a file open for writing", [&] { return files_.AppendToFile("C:\\held.txt", "x"); },
       kErrorSharingViolation},
      {"copy a missing file", [&] { return files_.CopyFileTo("C:\\missing.txt", "C:\\x.txt", true); },
       kErrorFileNotFound},
      {"copy onto an existing file without overwriting",
       [&] { return files_.CopyFileTo("C:\\full\\inside.txt", "C:\\existing.txt", false); }, kErrorFileExists},
      {"copy over a read-only file", [&] { return files_.CopyFileTo("C:\\existing.txt", "C:\\readonly.txt", true); },
       kErrorAccessDenied},
      {"copy onto itself", [&] { return files_.CopyFileTo("C:\\existing.txt", "c:\\EXISTING.txt", true); },
       kErrorSharingViolation},
      {"copy a folder", [&] { return files_.CopyFileTo("C:\\full", "C:\\copy", true); }, kErrorAccessDenied},
      {"copy onto a file open for writing",
       [&] { return files_.CopyFileTo("C:\\existing.txt", "C:\\held.txt", true); }, kErrorSharingViolation},
      {"copy a file open for writing", [&] { return files_.CopyFileTo("C:\\held.txt", "C:\\x.txt", true); },
       kErrorSharingViolation},
      {"copy into a missing folder", [&] { return files_.CopyFileTo("C:\\existing.txt", "C:\\nodir\\x", true); },
       kErrorPathNotFound},
      {"move onto an existing file", [&] { return files_.MoveFileTo("C:\\existing.txt", "C:\\readonly.txt"); },
       kErrorAlreadyExists},
      {"move a missing file", [&] { return files_.MoveFileTo("C:\\missing.txt", "C:\\x.txt"); }, kErrorFileNotFound},
      {"move a file open for reading", [&] { return files_.MoveFileTo("C:\\reading.txt", "C:\\x.txt"); },
       kErrorSharingViolation},
      {"move a folder into itself", [&] { return files_.MoveFileTo("C:\\full", "C:\\full\\sub"); },
       kErrorSharingViolation},
      {"attributes of a missing file", [&] { return files_.Attributes("C:\\missing.txt", attributes); },
       kErrorFileNotFound},
      {"size of a missing file", [&] { return files_.FileSize("C:\\missing.txt", size); }, kErrorFileNotFound},
      {"size of a folder", [&] { return files_.FileSize("C:\\full", size); }, kErrorAccessDenied},
      {"list a missing folder", [&] { return list("C:\\nodir"); }, kErrorPathNotFound},
      {"list a file", [&] { return list("C:\\existing.txt"); }, kErrorDirectory},
      {"list an empty name", [&] { return list(""); }, kErrorPathNotFound},
  };
  // The case's description is streamed into the failure message so that a mismatch names the case.
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;

  // Nothing of the failures above changed the files.
  holder.reset();
  // Resetting the handles destroys them, and that release is what lets the two removals at the end
  // of the test succeed.
  reader.reset();
  EXPECT_EQ(Read("C:\\existing.txt"), "existing");
  EXPECT_EQ(Read("C:\\readonly.txt"), "readonly");
  EXPECT_EQ(Read("C:\\hidden.txt"), "hidden");
  EXPECT_EQ(Read("C:\\reading.txt"), "reading");
  EXPECT_TRUE(files_.FileExists("C:\\full\\inside.txt"));
  EXPECT_FALSE(files_.FileExists("C:\\x.txt"));
  // Only the seven entries made in the setup are in the root, so no failed create, copy or move
  // left anything behind. They come sorted without regard to case: "reading.txt" comes before
  // "readonly.txt" because 'i' comes before 'o'.
  EXPECT_EQ(Names("C:\\"), (std::vector<std::string>{"empty", "existing.txt", "full", "held.txt", "hidden.txt",
                                                     "reading.txt", "readonly.txt"}));
  // Handles that are gone no longer hold their files.
  EXPECT_EQ(files_.RemoveFile("C:\\held.txt"), kSuccess);
  EXPECT_EQ(files_.RemoveFile("C:\\reading.txt"), kSuccess);
}

// A read handle lets other reads and a copy of the same file go ahead. A hidden file accepts an
// append, where the errors test shows that replacing one is refused.
TEST_F(SimFileSystemTest, ReadersShareReadingAndAppendingIsAllowedOnHiddenFiles) {
  Write("C:\\shared.txt", "shared");
  ErrorCode e;
  auto first = files_.OpenRead("C:\\shared.txt", e);
  ASSERT_TRUE(first);
  EXPECT_EQ(Read("C:\\shared.txt"), "shared");
  // The copy reads the source while the first handle still holds it, so a read open must share
  // reading with the copy's open.
  EXPECT_EQ(files_.CopyFileTo("C:\\shared.txt", "C:\\copy.txt", false), kSuccess);
  ASSERT_EQ(files_.SetAttributes("C:\\shared.txt", attr::kHidden), kSuccess);
  // The handle goes before the append, because the errors test shows that a write open of a file
  // held for reading fails with a sharing violation.
  first.reset();
  EXPECT_EQ(files_.AppendToFile("C:\\shared.txt", "+more"), kSuccess);
  EXPECT_EQ(Read("C:\\shared.txt"), "shared+more");
}

// Lookups fold letter case, including the accented pair written here, while each entry keeps the
// spelling it was created with.
TEST_F(SimFileSystemTest, MatchesNamesWithoutRegardToCaseAndKeepsSpellings) {
  Write("C:\\Program Files\\Caf\xC9\\Read Me.TXT", "menu");
  EXPECT_TRUE(files_.FileExists("c:\\PROGRAM FILES\\caf\xE9\\read me.txt"));
  EXPECT_TRUE(files_.FolderExists("C:/program files/CAF\xC9/"));
  EXPECT_EQ(Read("C:\\PROGRAM files\\caf\xE9\\READ ME.txt"), "menu");
  // A new entry in an existing folder: the folder keeps its spelling, the file gets the given one.
  Write("c:\\program files\\caf\xE9\\New.Dat", "new");
  // The folder keeps its first spelling in the path, while the new file shows its last name as
  // given. The listing is sorted without regard to case.
  EXPECT_EQ(Names("C:\\Program Files\\Caf\xC9"), (std::vector<std::string>{"New.Dat", "Read Me.TXT"}));
  // Host names are the UTF-8 form of the ANSI names.
  EXPECT_TRUE(root_.HostExists("C/Program Files/Caf\xC3\x89/New.Dat"));
  // An entry made on the host in other letters is the same file.
  root_.PutHostFile("C/Data/FILE.BIN", "host");
  // The host file was made with its own letters, and a lower-case path still finds it. Lookups
  // therefore match against the names already on the host instead of building a host path from the
  // spelling given.
  EXPECT_EQ(Read("c:\\data\\file.bin"), "host");
  // A rename that only changes the letter case.
  ASSERT_EQ(files_.MoveFileTo("C:\\data\\file.bin", "C:\\Data\\File.bin"), kSuccess);
  // A single entry with the new spelling remains, so the case-only rename did not leave two names
  // for one file.
  EXPECT_EQ(Names("C:\\Data"), std::vector<std::string>{"File.bin"});
  EXPECT_EQ(Read("C:\\DATA\\FILE.BIN"), "host");
}

// A Japanese machine (code page 932): "ソフト表" is 0x83 0x5C 0x83 0x74 0x83 0x67 0x95
// 0x5C, its first and last characters ending in the byte of a backslash.
TEST_F(SimFileSystemTest, AJapaneseMachineKeepsDoubleByteNames) {
  // Puts the process's ANSI code page in line with the simulated machine for the scope of the
  // test, so conversions outside the simulation agree with it.
  text::ScopedAnsiCodePage japanese(SimCodePageOf(932).Description());
  // The rules are read, changed and written back whole, so every other rule already in effect
  // stays as it was.
  FileSystemRules rules = files_.Rules();
  rules.codePage = 932;
  files_.SetRules(rules);
  const std::string software = "\x83\x5C\x83\x74\x83\x67\x95\x5C";
  const std::string folder = "C:\\" + software;
  ASSERT_EQ(files_.CreateFolder(folder), kSuccess);
  // A trailing backslash names the same folder. The name's own last byte is also a backslash byte,
  // so this fails unless lead and trail bytes are kept together when the path is split.
  EXPECT_EQ(files_.CreateFolder(folder + "\\"), kErrorAlreadyExists);
  Write(folder + "\\Read Me.txt", "x");
  // On the host the name is stored as the UTF-8 form of its four characters, not as the raw
  // double-byte bytes.
  EXPECT_TRUE(root_.HostExists("C/\u30BD\u30D5\u30C8\u8868/Read Me.txt"));
  EXPECT_EQ(Read(folder + "\\READ ME.TXT"), "x");
  // Listing converts the host name back to exactly the bytes it was created from.
  EXPECT_EQ(Names("C:\\"), std::vector<std::string>{software});
  EXPECT_EQ(Names(folder), std::vector<std::string>{"Read Me.txt"});
  std::vector<DirEntry> found;
  // The mask ends in the last character's two bytes, so the search must compare whole characters
  // to match this one folder.
  ASSERT_EQ(files_.FindFiles("C:\\*\x95\x5C", found), kSuccess);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, software);
  // The result is not inspected; the search only has to succeed inside the double-byte folder.
  ASSERT_EQ(files_.FindFiles(folder + "\\*.txt", found), kSuccess);
  std::string stored;
  // StoredName returns the spelling kept on disk for a path given in other letters.
  ASSERT_TRUE(files_.StoredName(folder + "\\read me.txt", stored));
  EXPECT_EQ(stored, "Read Me.txt");
  // "ア" and "ヂ" differ only in the letter case their second bytes would have alone.
  Write("C:\\Kana\\\x83\x41", "a");
  Write("C:\\Kana\\\x83\x61", "b");
  // Two entries, not one: case folding must not touch a trail byte.
  EXPECT_EQ(Names("C:\\Kana").size(), 2u);
  // "ポ" ends in the byte of "|" and is a name like any other.
  EXPECT_EQ(files_.CreateFolder("C:\\\x83\x7C"), kSuccess);
  // A name the code page has no characters for reads with "?", as on the real system.
  root_.PutHostFile("C/Data/caf\u00E9.txt", "western");
  EXPECT_EQ(Names("C:\\Data"), std::vector<std::string>{"caf?.txt"});
}

// A new file reports only archive, a new folder only directory, and a drive root directory, hidden
// and system.
TEST_F(SimFileSystemTest, KeepsAttributeBits) {
  Write("C:\\dir\\file.txt", "x");
  EXPECT_EQ(AttributesOf("C:\\dir\\file.txt"), attr::kArchive);
  EXPECT_EQ(AttributesOf("C:\\dir"), attr::kDirectory);
  EXPECT_EQ(AttributesOf("C:\\"), attr::kDirectory | attr::kHidden | attr::kSystem);

  // Setting kNormal clears the archive bit, and kNormal is what reads back.
  ASSERT_EQ(files_.SetAttributes("C:\\dir\\file.txt", attr::kNormal), kSuccess);
  EXPECT_EQ(AttributesOf("C:\\dir\\file.txt"), attr::kNormal);
  // Directory and compression bits are not SetFileAttributes' to change.
  ASSERT_EQ(files_.SetAttributes("C:\\dir\\file.txt",
                                 attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kDirectory | attr::kCompressed),
            kSuccess);
  // The directory and compressed bits passed in are dropped without an error: the call succeeds
  // and only read-only, hidden and system are kept.
  EXPECT_EQ(AttributesOf("C:\\dir\\file.txt"), attr::kReadOnly | attr::kHidden | attr::kSystem);
  ASSERT_EQ(files_.SetAttributes("C:\\dir", attr::kHidden), kSuccess);
  // On a folder the directory bit stays, whatever bits are asked for.
  EXPECT_EQ(AttributesOf("C:\\dir"), attr::kDirectory | attr::kHidden);

  // Writing marks a file for backup again.
  Write("C:\\log.txt", "a");
  // Archive is cleared first, so an archive bit after the append can only come from the write
  // itself.
  ASSERT_EQ(files_.SetAttributes("C:\\log.txt", attr::kNormal), kSuccess);
  ASSERT_EQ(files_.AppendToFile("C:\\log.txt", "b"), kSuccess);
  EXPECT_EQ(AttributesOf("C:\\log.txt"), attr::kArchive);

  // Compression is kept and handed to new entries of a compressed folder.
  ASSERT_EQ(files_.CreateFolder("C:\\packed"), kSuccess);
  // Compression is set before anything is made in the folder; new entries take it at their
  // creation.
  ASSERT_EQ(files_.SetCompression("C:\\packed", true), kSuccess);
  Write("C:\\packed\\a.bin", "a");
  ASSERT_EQ(files_.CreateFolder("C:\\packed\\sub"), kSuccess);
  // Both inherit compression. The file also gets archive as a new file, while the folder gets the
  // directory bit.
  EXPECT_EQ(AttributesOf("C:\\packed\\a.bin"), attr::kArchive | attr::kCompressed);
  EXPECT_EQ(AttributesOf("C:\\packed\\sub"), attr::kDirectory | attr::kCompressed);
  std::vector<DirEntry> entries;
  // A listing reports the same bits as Attributes, the size in bytes (1 for "x"), and a write time
  // that is not zero.
  ASSERT_EQ(files_.ListFolder("C:\\dir", entries), kSuccess);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].attributes, attr::kReadOnly | attr::kHidden | attr::kSystem);
  EXPECT_EQ(entries[0].size, 1u);
  EXPECT_NE(entries[0].lastWrite, 0u);
}

// Copying keeps the data, the attribute bits and the last write time. Moving a folder carries the
// records of the files inside it.
TEST_F(SimFileSystemTest, CopiesAndMovesCarryAttributesAndTimes) {
  Write("C:\\src\\a.txt", "payload");
  ASSERT_EQ(files_.SetAttributes("C:\\src\\a.txt", attr::kReadOnly | attr::kArchive), kSuccess);
  // Backdates the source's host file by two days, so a copy stamped with the current time would
  // show a different lastWrite.
  std::filesystem::last_write_time(files_.HostPath("C:\\src\\a.txt"),
                                   std::filesystem::last_write_time(files_.HostPath("C:\\src\\a.txt")) -
                                       std::chrono::hours(48));
  ASSERT_EQ(files_.CreateFolder("C:\\dst"), kSuccess);
  ASSERT_EQ(files_.CopyFileTo("C:\\src\\a.txt", "C:\\dst\\b.txt", false), kSuccess);
  EXPECT_EQ(Read("C:\\dst\\b.txt"), "payload");
  EXPECT_EQ(AttributesOf("C:\\dst\\b.txt"), attr::kReadOnly | attr::kArchive);
  std::vector<DirEntry> src, dst;
  files_.ListFolder("C:\\src", src);
  files_.ListFolder("C:\\dst", dst);
  // Each folder holds one file, so index 0 is that file in both listings.
  EXPECT_EQ(src[0].lastWrite, dst[0].lastWrite);

  // Moving the whole folder must bring the attribute records kept for its files, not only the host
  // data, as the read-only check after it shows.
  ASSERT_EQ(files_.MoveFileTo("C:\\src", "C:\\moved"), kSuccess);
  EXPECT_FALSE(files_.FolderExists("C:\\src"));
  EXPECT_EQ(AttributesOf("C:\\moved\\a.txt"), attr::kReadOnly | attr::kArchive);
  EXPECT_EQ(Read("C:\\moved\\a.txt"), "payload");
  // A read-only file may be moved (renamed) but not deleted.
  EXPECT_EQ(files_.MoveFileTo("C:\\moved\\a.txt", "C:\\a.txt"), kSuccess);
  EXPECT_EQ(files_.RemoveFile("C:\\a.txt"), kErrorAccessDenied);
}

// The install engine's copies report the bytes as they go, may be cancelled, and hold both
// files open while they report.
TEST_F(SimFileSystemTest, CopiesAndMovesReportProgressInChunksAndCanBeCancelled) {
  // 150 KiB is 153600 bytes. With 64 KiB chunks, the progress calls come at 0, 65536, 131072 and
  // then 153600.
  const std::string data(150 * 1024, 'x');
  Write("C:\\src\\big.bin", data);
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  ErrorCode heldSource = kSuccess;
  // Each progress call tries an exclusive open of the source, and only the last result is kept.
  // That open is made during the final call, and it must fail because the copy still holds the
  // source.
  auto record = [&](uint64_t done, uint64_t total) {
    calls.emplace_back(done, total);
    heldSource = files_.OpenExclusive("C:\\src\\big.bin");
    return true;
  };
  ASSERT_EQ(files_.CopyWithProgress("C:\\src\\big.bin", "C:\\dst.bin", record), kSuccess);
  const uint64_t total = data.size();
  // One call before any data, one after each full chunk, and a last one at the total; a 22528-byte
  // tail follows the second full chunk.
  std::vector<std::pair<uint64_t, uint64_t>> expected{{0, total}, {65536, total}, {131072, total}, {total, total}};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(heldSource, kErrorSharingViolation);
  EXPECT_EQ(Read("C:\\dst.bin"), data);
  EXPECT_EQ(files_.OpenExclusive("C:\\src\\big.bin"), kSuccess);  // let go after the copy

  // A copy replaces its target; a cancel after the first chunk leaves none.
  calls.clear();
  // The callback returns false on its second call, right after the first chunk, which cancels the
  // copy. The dst.bin left by the earlier copy is gone afterwards too, so a cancelled replacement
  // does not keep the old target.
  EXPECT_EQ(files_.CopyWithProgress("C:\\src\\big.bin", "C:\\dst.bin",
                                        [&](uint64_t done, uint64_t t) {
                                          calls.emplace_back(done, t);
                                          return done == 0;
                                        }),
            kErrorRequestAborted);
  // Exactly two calls: the opening one, which continued, and the one after the first chunk, which
  // cancelled.
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_FALSE(files_.FileExists("C:\\dst.bin"));

  // A locked target fails before any data moves.
  calls.clear();
  Write("C:\\locked.bin", "old");
  // The rule locks the target path. The copy fails with a sharing violation before the first
  // progress call, so record never runs and calls stays empty.
  faults_.Add(FaultRule::LockedFile("C:\\locked.bin"));
  EXPECT_EQ(files_.CopyWithProgress("C:\\src\\big.bin", "C:\\locked.bin", record), kErrorSharingViolation);
  EXPECT_TRUE(calls.empty());

  // Across volumes a move copies with progress and deletes the source; within one it
  // renames; onto an existing file it fails.
  ASSERT_EQ(files_.AddDrive('D'), kSuccess);
  // Across volumes the callback sees the same four counts as a plain copy, and the source is
  // deleted afterwards.
  ASSERT_EQ(files_.MoveWithProgress("C:\\src\\big.bin", "D:\\big.bin", record), kSuccess);
  EXPECT_EQ(calls, expected);
  EXPECT_FALSE(files_.FileExists("C:\\src\\big.bin"));
  EXPECT_EQ(Read("D:\\big.bin"), data);
  calls.clear();
  // Within one volume the move is a rename; the counts are not checked here.
  ASSERT_EQ(files_.MoveWithProgress("D:\\big.bin", "D:\\moved.bin", record), kSuccess);
  EXPECT_TRUE(files_.FileExists("D:\\moved.bin"));
  Write("D:\\other.bin", "other");
  // Without a replace option, a move onto an existing file fails even within one volume.
  EXPECT_EQ(files_.MoveWithProgress("D:\\moved.bin", "D:\\other.bin", record), kErrorAlreadyExists);
}

// The locked-target test: only a file nobody holds and the user may change opens.
TEST_F(SimFileSystemTest, OpensAFileExclusivelyOnlyWhenNobodyHoldsIt) {
  Write("C:\\free.dll", "free");
  Write("C:\\readonly.dll", "ro");
  Write("C:\\reading.dll", "reading");
  Write("C:\\locked.dll", "locked");
  ASSERT_EQ(files_.SetAttributes("C:\\readonly.dll", attr::kReadOnly), kSuccess);
  ErrorCode e;
  auto reader = files_.OpenRead("C:\\reading.dll", e);
  ASSERT_TRUE(reader);
  // The leading wildcard lets the rule lock locked.dll in any folder.
  faults_.Add(FaultRule::LockedFile("*\\locked.dll"));
  struct Case {
    const char* path;
    ErrorCode expected;
  } cases[] = {
      {"C:\\free.dll", kSuccess},
      {"C:\\readonly.dll", kErrorAccessDenied},
      {"C:\\reading.dll", kErrorSharingViolation},
      {"C:\\locked.dll", kErrorSharingViolation},
      {"C:\\missing.dll", kErrorFileNotFound},
      {"C:\\nodir\\missing.dll", kErrorPathNotFound},
  };
  // A read-only file gives access denied before any sharing check. A missing file gives
  // kErrorFileNotFound when its folder exists, and kErrorPathNotFound when it does not.
  for (const auto& c : cases) EXPECT_EQ(files_.OpenExclusive(c.path), c.expected) << c.path;
}

// A second SimFileSystem over the same root reads back the records the first one stored.
// Attributes and drive types carry over, a deleted and re-created file starts over, and a record
// whose host file vanished is not applied to a new file at that path.
TEST_F(SimFileSystemTest, KeepsAttributesForTheNextInstance) {
  Write("C:\\keep\\a.txt", "a");
  Write("C:\\keep\\gone.txt", "g");
  Write("C:\\keep\\deleted.txt", "d");
  ASSERT_EQ(files_.SetAttributes("C:\\keep\\a.txt", attr::kHidden | attr::kReadOnly), kSuccess);
  ASSERT_EQ(files_.SetAttributes("C:\\keep\\gone.txt", attr::kSystem), kSuccess);
  ASSERT_EQ(files_.SetAttributes("C:\\keep\\deleted.txt", attr::kHidden), kSuccess);
  ASSERT_EQ(files_.AddDrive('E', DriveType::Removable), kSuccess);
  // Deleted and re-created through the file system: a new file.
  ASSERT_EQ(files_.SetAttributes("C:\\keep\\deleted.txt", attr::kNormal), kSuccess);
  ASSERT_EQ(files_.RemoveFile("C:\\keep\\deleted.txt"), kSuccess);
  // Written anew after the removal, so the next instance must report plain archive, not the hidden
  // bit the old file had.
  Write("C:\\keep\\deleted.txt", "again");
  // Removed behind the simulation's back: its record goes.
  std::filesystem::remove(files_.HostPath("C:\\keep\\gone.txt"));

  // nullptr: the second instance runs without a fault plan.
  SimFileSystem again(root_.Path(), nullptr);
  uint32_t a = 0;
  ASSERT_EQ(again.Attributes("C:\\keep\\a.txt", a), kSuccess);
  EXPECT_EQ(a, attr::kHidden | attr::kReadOnly);
  ASSERT_EQ(again.Attributes("C:\\keep\\deleted.txt", a), kSuccess);
  EXPECT_EQ(a, attr::kArchive);
  // The letter is given in lower case and still finds the drive added as 'E'.
  EXPECT_EQ(again.DriveTypeOf('e'), DriveType::Removable);
  // A file put back at the path of the vanished one reads as archive only, not with the system bit
  // recorded earlier.
  root_.PutHostFile("C/keep/gone.txt", "new");
  ASSERT_EQ(again.Attributes("C:\\keep\\gone.txt", a), kSuccess);
  EXPECT_EQ(a, attr::kArchive);
}

TEST_F(SimFileSystemTest, StreamsLargeFiles) {
  Write("C:\\big.bin", "");
  // A sparse host file larger than 4 GiB.
  const uint64_t size = (uint64_t(5) << 30) + 7;
  std::filesystem::resize_file(files_.HostPath("C:\\big.bin"), size);
  ASSERT_EQ(files_.AppendToFile("C:\\big.bin", "END"), kSuccess);
  uint64_t got = 0;
  ASSERT_EQ(files_.FileSize("C:\\big.bin", got), kSuccess);
  EXPECT_EQ(got, size + 3);
  std::string tail;
  // Asking for 10 bytes at size + 1 returns the 2 that remain, "ND", with success rather than an
  // error.
  ASSERT_EQ(files_.ReadRange("C:\\big.bin", size + 1, 10, tail), kSuccess);
  EXPECT_EQ(tail, "ND");
  ErrorCode e;
  auto reader = files_.OpenRead("C:\\big.bin", e);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->Size(), size + 3);
  char buffer[8];
  size_t n = 0;
  // Seeking exactly to the end is allowed, and a read there returns success with 0 bytes.
  ASSERT_EQ(reader->Seek(size + 3), kSuccess);
  ASSERT_EQ(reader->Read(buffer, sizeof buffer, n), kSuccess);
  EXPECT_EQ(n, 0u);

  auto writer = files_.OpenWrite("C:\\out.bin", e);
  ASSERT_TRUE(writer);
  EXPECT_EQ(writer->Write("abc", 3), kSuccess);
  EXPECT_EQ(writer->Write("def", 3), kSuccess);
  // After Close a write fails with kErrorInvalidHandle, while a second Close still succeeds.
  EXPECT_EQ(writer->Close(), kSuccess);
  EXPECT_EQ(writer->Write("x", 1), kErrorInvalidHandle);
  EXPECT_EQ(writer->Close(), kSuccess);
  EXPECT_EQ(Read("C:\\out.bin"), "abcdef");
  // The path runs through a missing folder and "..". It is normalised before lookup, so "new"
  // never has to exist, and the append creates the file.
  ASSERT_EQ(files_.AppendToFile("C:\\new\\..\\appended.txt", "one"), kSuccess);
  ASSERT_EQ(files_.AppendToFile("C:\\appended.txt", "two"), kSuccess);
  EXPECT_EQ(Read("C:\\appended.txt"), "onetwo");
}

TEST_F(SimFileSystemTest, ResolvesRelativePathsAgainstTheCurrentFolder) {
  ASSERT_EQ(files_.CreateFolderTree("C:\\Work\\Sub"), kSuccess);
  // A missing current folder is kErrorFileNotFound because its parent exists; a file given as the
  // current folder is kErrorDirectory.
  EXPECT_EQ(files_.SetCurrentFolder("C:\\nowhere"), kErrorFileNotFound);
  Write("C:\\Work\\file.txt", "f");
  EXPECT_EQ(files_.SetCurrentFolder("C:\\Work\\file.txt"), kErrorDirectory);
  // The trailing backslash is dropped, and the spelling given, not the stored one, becomes the
  // current folder, as the next check shows.
  ASSERT_EQ(files_.SetCurrentFolder("c:\\work\\sub\\"), kSuccess);
  EXPECT_EQ(files_.CurrentFolder(), "c:\\work\\sub");
  EXPECT_EQ(files_.FullPath("..\\file.txt"), "c:\\work\\file.txt");
  EXPECT_EQ(Read("..\\file.txt"), "f");
  Write("here.txt", "h");
  EXPECT_TRUE(files_.FileExists("C:\\Work\\Sub\\here.txt"));
  ASSERT_EQ(files_.RemoveFile("here.txt"), kSuccess);
  // The process holds its current folder open.
  EXPECT_EQ(files_.RemoveFolder("C:\\Work\\Sub"), kErrorSharingViolation);
  // Moving an ancestor of the current folder fails with access denied, while removing the current
  // folder itself gives a sharing violation.
  EXPECT_EQ(files_.MoveFileTo("C:\\Work", "C:\\Elsewhere"), kErrorAccessDenied);
  ASSERT_EQ(files_.SetCurrentFolder("C:\\"), kSuccess);
  EXPECT_EQ(files_.RemoveFolder("C:\\Work\\Sub"), kSuccess);
}

TEST_F(SimFileSystemTest, KnowsDrivesAndShares) {
  // A CD-ROM drive reads like any other but refuses every change with access denied.
  ASSERT_EQ(files_.AddDrive('D', DriveType::CdRom), kSuccess);
  root_.PutHostFile("D/setup/data.cab", "cab");
  EXPECT_EQ(Read("d:\\SETUP\\data.cab"), "cab");
  ErrorCode e;
  EXPECT_FALSE(files_.OpenWrite("D:\\new.txt", e));
  EXPECT_EQ(e, kErrorAccessDenied);
  EXPECT_EQ(files_.CreateFolder("D:\\new"), kErrorAccessDenied);
  EXPECT_EQ(files_.RemoveFile("D:\\setup\\data.cab"), kErrorAccessDenied);
  // The medium taken out.
  files_.SetMediumPresent('D', false);
  // Without the medium the file is not there, and opens fail with kErrorNotReady. Putting the
  // medium back brings the file back.
  EXPECT_FALSE(files_.FileExists("D:\\setup\\data.cab"));
  EXPECT_FALSE(files_.OpenRead("D:\\setup\\data.cab", e));
  EXPECT_EQ(e, kErrorNotReady);
  files_.SetMediumPresent('D', true);
  EXPECT_TRUE(files_.FileExists("D:\\setup\\data.cab"));

  // Between drives a file is copied and deleted; a folder cannot move.
  ASSERT_EQ(files_.AddDrive('E'), kSuccess);
  Write("C:\\tree\\a.txt", "a");
  EXPECT_EQ(files_.MoveFileTo("C:\\tree\\a.txt", "E:\\a.txt"), kSuccess);
  EXPECT_FALSE(files_.FileExists("C:\\tree\\a.txt"));
  EXPECT_EQ(Read("E:\\a.txt"), "a");
  // A folder cannot cross drives and gets kErrorNotSameDevice, while the file moved just before
  // stays on E:.
  EXPECT_EQ(files_.MoveFileTo("C:\\tree", "E:\\tree"), kErrorNotSameDevice);

  // A share exists when its folder exists on the host under UNC/server/share. The path written
  // below spells the server and share in other letters.
  std::filesystem::create_directories(root_.Path() + "/UNC/fileserver/Setups");
  // Server and share match without regard to case, and the host's spelling of them is kept.
  Write("\\\\FileServer\\setups\\product\\x.txt", "unc");
  EXPECT_TRUE(root_.HostExists("UNC/fileserver/Setups/product/x.txt"));
  // An unknown share on a known server, and an unknown server alike, give kErrorBadNetPath.
  EXPECT_FALSE(files_.OpenRead("\\\\fileserver\\other\\x.txt", e));
  EXPECT_EQ(e, kErrorBadNetPath);
  EXPECT_EQ(files_.CreateFolderTree("\\\\nohost\\share\\dir"), kErrorBadNetPath);
  // The failed UNC tree did not fall back to a folder on the current drive.
  EXPECT_FALSE(files_.FolderExists("C:\\nohost"));
}

// Turns on the WOW64 rules with redirection off while the System32 subfolders and SysWOW64 are
// made, then turns redirection back on. Each test thus starts in a 32-bit view with those folders
// in place.
class RedirectionTest : public SimFileSystemTest {
 protected:
  void SetUp() override {
    FileSystemRules rules;
    rules.wow64 = true;
    files_.SetRules(rules);
    // With redirection off, the System32 folders land in the host's System32 rather than in
    // SysWOW64; the exempt subfolders must exist there for the exemption cases.
    files_.SetRedirection(false);
    for (const char* f : {"C:\\Windows\\System32\\drivers\\etc", "C:\\Windows\\System32\\spool",
                          "C:\\Windows\\System32\\DriverStore", "C:\\Windows\\SysWOW64"})
      ASSERT_EQ(files_.CreateFolderTree(f), kSuccess);
    files_.SetRedirection(true);
  }
};

TEST_F(RedirectionTest, ShowsSysWow64ForSystem32) {
  struct Case {
    const char* path;
    const char* host;
  } cases[] = {
      {"C:\\Windows\\System32\\zel.dll", "C/Windows/SysWOW64/zel.dll"},
      {"c:\\windows\\system32", "C/Windows/SysWOW64"},
      {"C:\\Windows\\System32\\drivers\\etc\\hosts", "C/Windows/System32/drivers/etc/hosts"},
      {"C:\\Windows\\System32\\spool\\x", "C/Windows/System32/spool/x"},
      {"C:\\Windows\\System32\\DriverStore\\x", "C/Windows/System32/DriverStore/x"},
      {"C:\\Windows\\Sysnative\\zel.dll", "C/Windows/System32/zel.dll"},
      {"C:\\Windows\\System32x\\a", "C/Windows/System32x/a"},
  };
  // System32 maps to SysWOW64 except for drivers\etc, spool and DriverStore. Sysnative reaches the
  // real System32, and a name that only starts with System32 is left alone.
  for (const auto& c : cases) EXPECT_EQ(Relative(c.path), c.host) << c.path;

  Write("C:\\Windows\\System32\\zel.dll", "32-bit");
  EXPECT_TRUE(files_.FileExists("C:\\Windows\\SysWOW64\\zel.dll"));
  // Turned off for this thread only, and back.
  EXPECT_TRUE(files_.SetRedirection(false));
  EXPECT_FALSE(files_.FileExists("C:\\Windows\\System32\\zel.dll"));
  // With redirection off, Sysnative is an ordinary name with nothing behind it.
  EXPECT_EQ(Relative("C:\\Windows\\Sysnative\\zel.dll"), "C/Windows/Sysnative/zel.dll");
  bool otherThread = false;
  // Redirection is kept per thread: another thread still reaches SysWOW64's file through System32.
  std::thread([&] { otherThread = files_.FileExists("C:\\Windows\\System32\\zel.dll"); }).join();
  EXPECT_TRUE(otherThread);
  EXPECT_FALSE(files_.SetRedirection(true));
  EXPECT_TRUE(files_.FileExists("C:\\Windows\\System32\\zel.dll"));

  // Earlier systems redirect DriverStore too.
  FileSystemRules vista = files_.Rules();
  vista.redirectDriverStore = true;
  files_.SetRules(vista);
  // With redirectDriverStore set, DriverStore loses its exemption and maps into SysWOW64.
  EXPECT_EQ(Relative("C:\\Windows\\System32\\DriverStore\\x"), "C/Windows/SysWOW64/DriverStore/x");
  // A 64-bit process, or a 32-bit system, sees the folder itself.
  files_.SetRules(FileSystemRules{});
  // Default rules have wow64 off, so nothing is redirected.
  EXPECT_EQ(Relative("C:\\Windows\\System32\\zel.dll"), "C/Windows/System32/zel.dll");
}

// The token-based switch the system command scope uses: nested scopes put back the
// state they found, and a system without WOW64 refuses.
TEST_F(RedirectionTest, DisablesAndRevertsThroughTokens) {
  Write("C:\\Windows\\SysWOW64\\only32.dll", "32");
  uintptr_t outer = 99, inner = 99;
  // Each disable hands back a token holding the state it found, and reverting restores that state.
  // Reverting inner leaves redirection off; reverting outer turns it back on.
  ASSERT_TRUE(files_.DisableRedirection(outer));
  EXPECT_FALSE(files_.FileExists("C:\\Windows\\System32\\only32.dll"));
  ASSERT_TRUE(files_.DisableRedirection(inner));
  // The two tokens record different prior states, and the test requires them to differ.
  EXPECT_NE(outer, inner);
  files_.RevertRedirection(inner);
  EXPECT_FALSE(files_.RedirectionEnabled());
  files_.RevertRedirection(outer);
  EXPECT_TRUE(files_.RedirectionEnabled());
  EXPECT_TRUE(files_.FileExists("C:\\Windows\\System32\\only32.dll"));

  files_.SetRules(FileSystemRules{});
  uintptr_t token = 99;
  // Without WOW64 the disable fails, leaves the token at 99 and changes nothing.
  EXPECT_FALSE(files_.DisableRedirection(token));
  EXPECT_EQ(token, 99u);
  EXPECT_TRUE(files_.RedirectionEnabled());
}

TEST_F(SimFileSystemTest, GivesShortPathsAndStoredNames) {
  Write("C:\\Program Files\\Setup Data.backup", "a");
  Write("C:\\Program Files\\Setup Data Two.backup", "b");
  // This entry already holds the short name the first long name would get, so the numbers
  // generated for the others must skip ~1.
  Write("C:\\Program Files\\SETUPD~1.BAC", "an entry that already holds the first short name");
  Write("C:\\Program Files (x86)\\Tools\\readme.txt", "c");
  // Its six-character stem PROGRE differs from PROGRA, so it gets ~1 of its own.
  ASSERT_EQ(files_.CreateFolder("C:\\Progress Reports"), kSuccess);
  struct Case {
    const char* path;
    const char* shortPath;  // empty: none
  } cases[] = {
      {"C:\\Program Files", "C:\\PROGRA~1"},
      {"c:\\program files (x86)\\TOOLS\\README.txt", "c:\\PROGRA~2\\TOOLS\\README.txt"},
      {"C:\\Progress Reports\\", "C:\\PROGRE~1\\"},
      // Numbered in the folder's order (a blank sorts before a period), past a taken one.
      {"C:\\Program Files\\Setup Data Two.backup", "C:\\PROGRA~1\\SETUPD~2.BAC"},
      {"C:\\Program Files\\Setup Data.backup", "C:\\PROGRA~1\\SETUPD~3.BAC"},
      {"C:\\Program Files\\..\\Program Files\\setupd~1.bac", "C:\\PROGRA~1\\setupd~1.bac"},
      {"C:\\", "C:\\"},
      {"C:\\Program Files\\missing.txt", ""},
      {"C:\\No Such Folder\\x", ""},
      {"Q:\\x", ""},
  };
  // Upper-cased, "SETUP DATA TWO.BACKUP" sorts before "SETUP DATA.BACKUP" at the eleventh
  // character, where a blank (0x20) meets a period (0x2E). It takes the first free number, ~2, and
  // the other one gets ~3. A name that is already a valid 8.3 name keeps its own spelling. A
  // missing entry, folder or drive gives an empty string.
  for (const auto& c : cases) EXPECT_EQ(files_.ShortPathName(c.path), c.shortPath) << c.path;

  struct Stored {
    const char* path;
    const char* name;  // null: none
  } stored[] = {
      {"c:\\PROGRAM FILES", "Program Files"},
      {"C:\\program files (X86)\\tools\\README.TXT", "readme.txt"},
      {"C:\\Program Files\\", nullptr},
      {"C:\\", nullptr},
      {"C:\\Program Files\\Setup*", nullptr},
      {"C:\\Program Files\\Setup Data.backu?", nullptr},
      {"C:\\Program Files\\missing.txt", nullptr},
  };
  // StoredName gives no name for a trailing backslash, a root, a wildcard or a missing entry, and
  // then must clear its output: name starts as "stale" and has to come back empty.
  for (const auto& c : stored) {
    std::string name = "stale";
    EXPECT_EQ(files_.StoredName(c.path, name), c.name != nullptr) << c.path;
    EXPECT_EQ(name, c.name ? c.name : "") << c.path;
  }
  // Both look the entry up, so a planned fault on queries stops them.
  faults_.Add(FaultRule::On(FaultOp::Query, "C:\\Program Files", kErrorAccessDenied));
  EXPECT_EQ(files_.ShortPathName("C:\\Program Files"), "");
  std::string name;
  EXPECT_FALSE(files_.StoredName("C:\\Program Files", name));
}

// Both calls follow the thread's redirection. The native file cannot be found under System32 while
// redirection is on, and the short path keeps the System32 folder as given while its name comes
// from the redirected file.
TEST_F(RedirectionTest, ShortPathsAndStoredNamesFollowRedirection) {
  files_.SetRedirection(false);
  Write("C:\\Windows\\System32\\Native Library.dll", "64");
  files_.SetRedirection(true);
  Write("C:\\Windows\\System32\\Wow Library.dll", "32");
  std::string name;
  EXPECT_TRUE(files_.StoredName("C:\\Windows\\system32\\wow library.dll", name));
  EXPECT_EQ(name, "Wow Library.dll");
  EXPECT_FALSE(files_.StoredName("C:\\Windows\\System32\\Native Library.dll", name));
  EXPECT_EQ(files_.ShortPathName("C:\\Windows\\System32\\Wow Library.dll"), "C:\\Windows\\System32\\WOWLIB~1.DLL");
  uintptr_t token = 0;
  ASSERT_TRUE(files_.DisableRedirection(token));
  EXPECT_EQ(files_.ShortPathName("C:\\Windows\\System32\\Native Library.dll"),
            "C:\\Windows\\System32\\NATIVE~1.DLL");
  files_.RevertRedirection(token);
}

TEST_F(SimFileSystemTest, ProtectedFoldersNeedRights) {
  Write("C:\\Program Files\\App\\app.exe", "exe");
  FileSystemRules rules;
  // The prefix rule matches without regard to case, as the lower-case CreateFolder path shows.
  // Every change beneath it is refused for an unprivileged user.
  rules.privileged = false;
  rules.protectedFolders = {"C:\\Program Files"};
  files_.SetRules(rules);
  ErrorCode e;
  EXPECT_FALSE(files_.OpenWrite("C:\\Program Files\\App\\new.dll", e));
  EXPECT_EQ(e, kErrorAccessDenied);
  EXPECT_EQ(files_.CreateFolder("c:\\program files\\Other"), kErrorAccessDenied);
  EXPECT_EQ(files_.RemoveFile("C:\\Program Files\\App\\app.exe"), kErrorAccessDenied);
  EXPECT_EQ(files_.SetAttributes("C:\\Program Files\\App\\app.exe", attr::kHidden), kErrorAccessDenied);
  EXPECT_EQ(files_.MoveFileTo("C:\\Program Files\\App\\app.exe", "C:\\app.exe"), kErrorAccessDenied);
  EXPECT_EQ(files_.CopyFileTo("C:\\Program Files\\App\\app.exe", "C:\\Program Files\\copy.exe", false),
            kErrorAccessDenied);
  // Reading, and copying out, are anyone's.
  EXPECT_EQ(Read("C:\\Program Files\\App\\app.exe"), "exe");
  EXPECT_EQ(files_.CopyFileTo("C:\\Program Files\\App\\app.exe", "C:\\copy.exe", false), kSuccess);
  // A missing file is missing for everyone.
  EXPECT_EQ(files_.RemoveFile("C:\\Program Files\\App\\none.dll"), kErrorFileNotFound);
}

TEST_F(SimFileSystemTest, FailsWhereTheFaultPlanSays) {
  Write("C:\\f\\a.txt", "0123456789abcdefghijklmno");
  Write("C:\\f\\b.txt", "b");
  ASSERT_EQ(files_.CreateFolder("C:\\f\\sub"), kSuccess);
  ErrorCode e;
  auto openRead = [&](const char* path) {
    auto r = files_.OpenRead(path, e);
    return r ? kSuccess : e;
  };
  // Opens, then fails on the first read, so a Read rule shows apart from the open.
  auto readOnce = [&](const char* path) {
    auto r = files_.OpenRead(path, e);
    if (!r) return e;
    char buffer[4];
    size_t n;
    return r->Read(buffer, sizeof buffer, n);
  };
  // Likewise a Write rule shows only at the first write, after an open that succeeded.
  auto writeOnce = [&](const char* path) {
    auto w = files_.OpenWrite(path, e);
    if (!w) return e;
    return w->Write("x", 1);
  };
  uint32_t a;
  struct Case {
    const char* what;
    FaultRule rule;
    std::function<ErrorCode()> call;
  } cases[] = {
      {"open for reading", FaultRule::On(FaultOp::OpenRead, "*\\A.TXT", kErrorSharingViolation),
       [&] { return openRead("C:\\f\\a.txt"); }},
      {"read", FaultRule::On(FaultOp::Read, "C:\\f\\*", kErrorReadFault), [&] { return readOnce("C:\\f\\a.txt"); }},
      {"open for writing", FaultRule::On(FaultOp::OpenWrite, "C:\\f\\new.txt", kErrorAccessDenied),
       [&] { return writeOnce("C:\\f\\new.txt"); }},
      {"append", FaultRule::On(FaultOp::OpenWrite, "C:\\f\\b.txt", kErrorLockViolation),
       [&] { return files_.AppendToFile("C:\\f\\b.txt", "more"); }},
      {"write", FaultRule::On(FaultOp::Write, "C:\\f\\*", kErrorWriteFault), [&] { return writeOnce("C:\\f\\w.txt"); }},
      {"create a folder", FaultRule::On(FaultOp::CreateFolder, "C:\\f\\*", kErrorAccessDenied),
       [&] { return files_.CreateFolder("C:\\f\\new"); }},
      {"remove a file", FaultRule::On(FaultOp::RemoveFile, "C:\\f\\b.txt", kErrorSharingViolation),
       [&] { return files_.RemoveFile("C:\\f\\b.txt"); }},
      {"remove a folder", FaultRule::On(FaultOp::RemoveFolder, "C:\\f\\sub", kErrorAccessDenied),
       [&] { return files_.RemoveFolder("C:\\f\\sub"); }},
      {"copy, by its source", FaultRule::On(FaultOp::Copy, "C:\\f\\a.txt", kErrorAccessDenied),
       [&] { return files_.CopyFileTo("C:\\f\\a.txt", "C:\\elsewhere.txt", true); }},
      {"copy, by its target", FaultRule::On(FaultOp::Copy, "C:\\target.txt", kErrorDiskFull),
       [&] { return files_.CopyFileTo("C:\\f\\a.txt", "C:\\target.txt", true); }},
      {"copy, by the open of its target", FaultRule::On(FaultOp::OpenWrite, "C:\\target.txt", kErrorSharingViolation),
       [&] { return files_.CopyFileTo("C:\\f\\a.txt", "C:\\target.txt", true); }},
      {"move", FaultRule::On(FaultOp::Move, "C:\\moved.txt", kErrorAccessDenied),
       [&] { return files_.MoveFileTo("C:\\f\\b.txt", "C:\\moved.txt"); }},
      {"set attributes", FaultRule::On(FaultOp::SetAttributes, "C:\\f\\a.txt", kErrorAccessDenied),
       [&] { return files_.SetAttributes("C:\\f\\a.txt", attr::kHidden); }},
      {"query", FaultRule::On(FaultOp::Query, "C:\\f\\a.txt", kErrorAccessDenied),
       [&] { return files_.Attributes("C:\\f\\a.txt", a); }},
  };
  // Each rule is added alone, must fire exactly once and is cleared before the next case, so no
  // rule reaches another case. The target cases show that a copy is checked against both of its
  // paths and again at the open of its target.
  for (auto& c : cases) {
    int id = faults_.Add(c.rule);
    EXPECT_EQ(c.call(), c.rule.error) << c.what;
    EXPECT_EQ(faults_.Fired(id), 1) << c.what;
    faults_.Clear();
  }
  // None of the failed cases changed b.txt, left a copy target behind or made the folder.
  EXPECT_EQ(Read("C:\\f\\b.txt"), "b");
  EXPECT_FALSE(files_.FileExists("C:\\target.txt"));
  EXPECT_FALSE(files_.FolderExists("C:\\f\\new"));

  // FileExists turns a failing query into false rather than passing the error on.
  faults_.Add(FaultRule::On(FaultOp::Query, "C:\\f\\*", kErrorAccessDenied));
  EXPECT_FALSE(files_.FileExists("C:\\f\\a.txt"));
  faults_.Clear();
}

TEST_F(SimFileSystemTest, LockedFilesAccessDeniedAndFullDisks) {
  Write("C:\\f\\locked.dll", "lib");
  Write("C:\\f\\data.bin", std::string(25, 'd'));
  ErrorCode e;
  // Times(5) lets the lock fire five times, once for each of the five calls below; the removal
  // after that succeeds as if the holder had let go.
  int locked = faults_.Add(FaultRule::LockedFile("*\\locked.dll").Times(5));
  EXPECT_FALSE(files_.OpenRead("C:\\f\\locked.dll", e));
  EXPECT_EQ(e, kErrorSharingViolation);
  EXPECT_EQ(files_.WriteWholeFile("C:\\f\\locked.dll", "new"), kErrorSharingViolation);
  EXPECT_EQ(files_.RemoveFile("C:\\f\\locked.dll"), kErrorSharingViolation);
  EXPECT_EQ(files_.CopyFileTo("C:\\f\\locked.dll", "C:\\copy.dll", false), kErrorSharingViolation);
  EXPECT_EQ(files_.MoveFileTo("C:\\f\\locked.dll", "C:\\moved.dll"), kErrorSharingViolation);
  // Retried after the other program let go.
  EXPECT_EQ(faults_.Fired(locked), 5);
  EXPECT_EQ(files_.RemoveFile("C:\\f\\locked.dll"), kSuccess);

  // An access-denied rule on a folder pattern refuses changes but not reads. Reading it and
  // copying out succeed; copying in and removing fail.
  faults_.Add(FaultRule::AccessDenied("C:\\f\\*"));
  EXPECT_EQ(Read("C:\\f\\data.bin"), std::string(25, 'd'));
  EXPECT_EQ(files_.CopyFileTo("C:\\f\\data.bin", "C:\\out.bin", false), kSuccess);
  EXPECT_EQ(files_.CopyFileTo("C:\\out.bin", "C:\\f\\in.bin", false), kErrorAccessDenied);
  EXPECT_EQ(files_.RemoveFile("C:\\f\\data.bin"), kErrorAccessDenied);
  faults_.Clear();

  // The disk holding D: has 10 bytes left.
  ASSERT_EQ(files_.AddDrive('D'), kSuccess);
  // D: gets 10 bytes. The 5-byte append fits and leaves 5; the 25-byte write then stores 5 bytes
  // and fails with kErrorDiskFull, as the size check below shows.
  faults_.Add(FaultRule::DiskFull("D:\\*", 10));
  EXPECT_EQ(files_.AppendToFile("D:\\log.txt", "short"), kSuccess);
  EXPECT_EQ(files_.WriteWholeFile("D:\\w.bin", std::string(25, 'w')), kErrorDiskFull);
  uint64_t size = 0;
  ASSERT_EQ(files_.FileSize("D:\\w.bin", size), kSuccess);
  EXPECT_EQ(size, 5u);
  // A failed copy leaves no target behind.
  EXPECT_EQ(files_.CopyFileTo("C:\\f\\data.bin", "D:\\copy.bin", false), kErrorDiskFull);
  EXPECT_FALSE(files_.FileExists("D:\\copy.bin"));
  EXPECT_EQ(files_.AppendToFile("D:\\log.txt", "more"), kErrorDiskFull);
  EXPECT_EQ(Read("D:\\log.txt"), "short");
  // The rule covers D: only, so writes on C: are not affected.
  EXPECT_EQ(files_.WriteWholeFile("C:\\elsewhere.bin", std::string(25, 'c')), kSuccess);
  faults_.Clear();
  // Once the rule is cleared, the same copy succeeds.
  EXPECT_EQ(files_.CopyFileTo("C:\\f\\data.bin", "D:\\copy.bin", false), kSuccess);
}

// A rule on either the redirected host folder or the path as given catches the write, so rules see
// both paths of the call.
TEST_F(RedirectionTest, FaultRulesSeeBothPathsOfARedirectedCall) {
  faults_.Add(FaultRule::On(FaultOp::OpenWrite, "C:\\Windows\\SysWOW64\\*", kErrorAccessDenied));
  EXPECT_EQ(files_.WriteWholeFile("C:\\Windows\\System32\\x.dll", "x"), kErrorAccessDenied);
  faults_.Clear();
  faults_.Add(FaultRule::On(FaultOp::OpenWrite, "C:\\Windows\\System32\\*", kErrorAccessDenied));
  EXPECT_EQ(files_.WriteWholeFile("C:\\Windows\\System32\\x.dll", "x"), kErrorAccessDenied);
}

}  // namespace
}  // namespace qv::platform::sim

namespace qv::platform::sim {
namespace {

// Eight files and the folder Sub under C:\s, with dotless names, several dots, mixed case and
// names without a valid 8.3 form, so masks can be tested for each.
class FolderSearchTest : public SimFileSystemTest {
 protected:
  FolderSearchTest() {
    for (const char* name : {"README", "a.txt", "b.TXT", "c.txt.bak", "longname.txtx", "ab", "abc", "x.y.z"})
      Write(std::string("C:\\s\\") + name, "x");
    // The result is not checked here; the searches below show the folder exists.
    files_.CreateFolder("C:\\s\\Sub");
  }
  // Joins the names found with single blanks in the order reported. A failed search gives an empty
  // string, the same as a search that matches nothing.
  std::string Found(const std::string& pattern) {
    std::vector<DirEntry> entries;
    files_.FindFiles(pattern, entries);
    std::string names;
    for (const auto& e : entries) names += (names.empty() ? "" : " ") + e.name;
    return names;
  }
};

TEST_F(FolderSearchTest, MasksMatchAsAFolderSearchMatchesThem) {
  struct Case {
    const char* mask;
    const char* found;
  } cases[] = {
      {"*.*", "a.txt ab abc b.TXT c.txt.bak longname.txtx README Sub x.y.z"},
      {"*", "a.txt ab abc b.TXT c.txt.bak longname.txtx README Sub x.y.z"},
      {"*.", "ab abc README Sub"},
      // The short name LONGNA~1.TXT matches too, as on a volume with 8.3 names.
      {"*.txt", "a.txt b.TXT longname.txtx"},
      {"*.tx?", "a.txt b.TXT longname.txtx"},
      {"ab?", "ab abc"},
      {"a?", "ab"},
      {"x.*", "x.y.z"},
      {"readme", "README"},
      {"*.bak", "c.txt.bak"},
      {"?.*", "a.txt b.TXT c.txt.bak x.y.z"},
      {"*~1*", "c.txt.bak longname.txtx x.y.z"},
      {"nothing*", ""},
  };
  // "*~1*" matches through short names only. c.txt.bak has two dots, longname.txtx a five-letter
  // extension and x.y.z two dots, so each of them gets a ~1 name while every other entry keeps its
  // own valid 8.3 name.
  for (const auto& c : cases) EXPECT_EQ(Found("C:\\s\\" + std::string(c.mask)), c.found) << c.mask;
}

TEST_F(FolderSearchTest, ErrorsOfAFolderSearch) {
  struct Case {
    const char* pattern;
    ErrorCode error;
  } cases[] = {
      {"C:\\s\\*.none", kErrorFileNotFound}, {"C:\\missing\\*.*", kErrorPathNotFound},
      {"C:\\s\\a.txt\\*", kErrorDirectory},  {"C:\\s\\", kErrorFileNotFound},
      {"C:\\s\\a|b", kErrorInvalidName},     {"", kErrorPathNotFound},
      {"Q:\\*.*", kErrorPathNotFound},       {"C:\\s\\*.txt", kSuccess},
  };
  // A mask that matches nothing gives kErrorFileNotFound, a missing folder kErrorPathNotFound, and
  // a trailing backslash leaves an empty mask that matches nothing.
  for (const auto& c : cases) {
    std::vector<DirEntry> entries;
    EXPECT_EQ(files_.FindFiles(c.pattern, entries), c.error) << c.pattern;
  }
  // Relative to the current folder.
  ASSERT_EQ(files_.SetCurrentFolder("C:\\s"), kSuccess);
  // A relative mask resolves against the current folder set just above.
  EXPECT_EQ(Found("ab*"), "ab abc");
}

TEST_F(FolderSearchTest, AHostSymbolicLinkIsAJunction) {
  Write("C:\\elsewhere\\x.txt", "x");
  // Made on the host, outside the simulation; a search reports it with both the directory and the
  // reparse bits.
  std::filesystem::create_directory_symlink(files_.HostPath("C:\\elsewhere"), files_.HostPath("C:\\s") + "/link");
  std::vector<DirEntry> entries;
  ASSERT_EQ(files_.FindFiles("C:\\s\\link", entries), kSuccess);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].attributes & (attr::kDirectory | attr::kReparsePoint), attr::kDirectory | attr::kReparsePoint);
  // Removing a tree removes the link, not what it points to.
  EXPECT_EQ(files_.DeleteTree("C:\\s", true), kSuccess);
  EXPECT_FALSE(files_.FolderExists("C:\\s"));
  EXPECT_TRUE(files_.FileExists("C:\\elsewhere\\x.txt"));
}

TEST_F(SimFileSystemTest, DiskSpaceIsTheCapacityLessWhatTheFilesTake) {
  Write("C:\\data\\one.bin", std::string(4000, 'x'));
  ASSERT_EQ(files_.SetCapacity("C:\\data", 1'000'000), kSuccess);
  uint64_t free = 0, total = 0;
  ASSERT_EQ(files_.DiskSpace("C:\\data\\", free, total), kSuccess);
  EXPECT_EQ(total, 1'000'000u);
  const uint64_t before = free;
  Write("C:\\data\\two.bin", std::string(6000, 'x'));
  ASSERT_EQ(files_.DiskSpace("C:\\", free, total), kSuccess);
  // Free space falls by exactly the bytes written.
  EXPECT_EQ(before - free, 6000u);
  ASSERT_EQ(files_.SetCapacity("C:\\", 100), kSuccess);
  ASSERT_EQ(files_.DiskSpace("C:\\", free, total), kSuccess);
  // A capacity below what the files take reports 0 free instead of wrapping around.
  EXPECT_EQ(free, 0u);

  ASSERT_EQ(files_.AddDrive('E', DriveType::CdRom), kSuccess);
  ASSERT_EQ(files_.DiskSpace("E:\\", free, total), kSuccess);
  // A CD-ROM drive reports 0 free.
  EXPECT_EQ(free, 0u);
  files_.SetMediumPresent('E', false);
  EXPECT_EQ(files_.DiskSpace("E:\\", free, total), kErrorNotReady);
  // A file gives kErrorDirectory, a missing folder kErrorFileNotFound and an empty path
  // kErrorPathNotFound.
  EXPECT_EQ(files_.DiskSpace("C:\\data\\one.bin", free, total), kErrorDirectory);
  EXPECT_EQ(files_.DiskSpace("C:\\none\\", free, total), kErrorFileNotFound);
  EXPECT_EQ(files_.DiskSpace("", free, total), kErrorPathNotFound);
}

}  // namespace
}  // namespace qv::platform::sim

namespace qv::platform::sim {
namespace {

TEST_F(SimFileSystemTest, WritesAndDeletesProfileKeysAsWritePrivateProfileStringDoes) {
  const std::string ini = "C:\\App\\app.ini";
  // CRLF lines, a comment, and a blank line between sections; each step below must leave them
  // where they are.
  Write(ini, "; settings\r\n[Main]\r\nName=old\r\nList=a, b\r\n\r\n[Other]\r\nx=1\r\n");
  struct Step {
    const char* section;
    const char* key;
    const char* value;  // null: delete
    const char* after;
  } steps[] = {
      {"main", " NAME ", "new", "; settings\r\n[Main]\r\nNAME=new\r\nList=a, b\r\n\r\n[Other]\r\nx=1\r\n"},
      {"Main", "Added", "1", "; settings\r\n[Main]\r\nNAME=new\r\nList=a, b\r\nAdded=1\r\n\r\n[Other]\r\nx=1\r\n"},
      {"Main", "List", nullptr, "; settings\r\n[Main]\r\nNAME=new\r\nAdded=1\r\n\r\n[Other]\r\nx=1\r\n"},
      {"Main", "Missing", nullptr, "; settings\r\n[Main]\r\nNAME=new\r\nAdded=1\r\n\r\n[Other]\r\nx=1\r\n"},
      {"New", "k", "v", "; settings\r\n[Main]\r\nNAME=new\r\nAdded=1\r\n\r\n[Other]\r\nx=1\r\n[New]\r\nk=v\r\n"},
  };
  // Section and key match without regard to case, and blanks around a key are trimmed. A changed
  // key takes the spelling given (NAME), a new key goes after the section's last key and before
  // the blank line, deleting a missing key changes nothing, and a new section is added at the end.
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.section) + "/" + s.key);
    EXPECT_EQ(s.value ? files_.SetProfileString(ini, s.section, s.key, s.value)
                      : files_.DeleteProfileKey(ini, s.section, s.key),
              kSuccess);
    EXPECT_EQ(Read(ini), s.after);
  }
  // The last argument is the size given for the read; the one-character value fits in it.
  EXPECT_EQ(files_.ProfileString(ini, "Main", "Added", 100), "1");
  // Nothing to delete from a file that is not there; a write makes it.
  EXPECT_EQ(files_.DeleteProfileKey("C:\\App\\none.ini", "Main", "k"), kSuccess);
  EXPECT_FALSE(files_.FileExists("C:\\App\\none.ini"));
  EXPECT_EQ(files_.SetProfileString("C:\\App\\none.ini", "Main", "k", "v"), kSuccess);
  EXPECT_EQ(Read("C:\\App\\none.ini"), "[Main]\r\nk=v\r\n");
  // The fault plan stops a write to an existing profile file with access denied.
  faults_.Add(FaultRule::AccessDenied(ini));
  EXPECT_EQ(files_.SetProfileString(ini, "Main", "k", "v"), kErrorAccessDenied);
}

}  // namespace
}  // namespace qv::platform::sim
