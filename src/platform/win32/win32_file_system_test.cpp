/*
 * Tests the Win32 FileSystem against real files in a scratch folder. Each test gets its own
 * fixture, whose Win32Platform supplies the FileSystem and whose ScratchFolder gives the folder
 * that Path joins names to. Tests write with WriteWholeFile, read back with ReadWholeFile, and
 * check both the returned ErrorCode and what is left on disk. Many checks are tables of cases that
 * are run in a loop and print the case on failure. Where Wine and Windows behave differently, such
 * as read-only enforcement and copy progress callbacks, the test probes the system first and skips
 * only the checks that depend on it.
 */
#include "platform/win32/win32_file_system.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <functional>

#include "common/win_path.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_scratch_folder.h"

namespace qv::platform::win32 {
namespace {

class Win32FileSystemTest : public ::testing::Test {
 protected:
  // Names are relative to the scratch folder and may hold backslashes for subfolders, as in
  // "full\\inside.txt".
  std::string Path(const std::string& name) const { return scratch_ / name; }
  void Write(const std::string& name, std::string_view bytes) {
    // An ASSERT inside a void helper only returns from the helper, so the calling test goes on
    // after a failed write.
    ASSERT_EQ(files_.WriteWholeFile(Path(name), bytes), kSuccess) << name;
  }
  std::string Read(const std::string& name) {
    std::string bytes;
    // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns
    // a value; on failure the caller gets whatever bytes were left.
    EXPECT_EQ(files_.ReadWholeFile(Path(name), bytes), kSuccess) << name;
    return bytes;
  }

  // The order of these members matters. platform_ is built first, files_ refers into it, and
  // scratch_ is built from it. Destruction runs in reverse, so the scratch folder goes while the
  // platform still exists.
  Win32Platform platform_;
  FileSystem& files_ = platform_.Files();
  ScratchFolder scratch_{platform_};
};

TEST_F(Win32FileSystemTest, CreatesListsAndKeepsAttributes) {
  ASSERT_EQ(files_.CreateFolder(Path("sub")), kSuccess);
  // Creating the same folder a second time reports kErrorAlreadyExists, not success.
  EXPECT_EQ(files_.CreateFolder(Path("sub")), kErrorAlreadyExists);
  // One call makes all three levels; only "deep" shows up in the scratch folder's listing.
  ASSERT_EQ(files_.CreateFolderTree(Path("deep\\er\\est")), kSuccess);
  Write("a.txt", "abc");
  Write("empty.bin", "");
  ASSERT_EQ(files_.SetAttributes(Path("empty.bin"), attr::kHidden), kSuccess);

  EXPECT_TRUE(files_.FileExists(Path("a.txt")));
  EXPECT_FALSE(files_.FolderExists(Path("a.txt")));
  EXPECT_TRUE(files_.FolderExists(Path("deep\\er\\est")));
  EXPECT_FALSE(files_.FileExists(Path("sub")));
  uint32_t a = 0;
  ASSERT_EQ(files_.Attributes(Path("empty.bin"), a), kSuccess);
  // Only the hidden and directory bits are compared, so other attribute bits the system may add do
  // not matter.
  EXPECT_EQ(a & (attr::kHidden | attr::kDirectory), attr::kHidden);

  std::vector<DirEntry> entries;
  ASSERT_EQ(files_.ListFolder(scratch_.Path(), entries), kSuccess);
  // The test does not rely on ListFolder's order. A byte-wise name sort gives "a.txt" < "deep" <
  // "empty.bin" < "sub".
  std::sort(entries.begin(), entries.end(), [](auto& x, auto& y) { return x.name < y.name; });
  // Four entries: two files and two top-level folders; "er" and "est" sit inside "deep".
  ASSERT_EQ(entries.size(), 4u);  // no "." and ".."
  EXPECT_EQ(entries[0].name, "a.txt");
  EXPECT_EQ(entries[0].size, 3u);
  // Only shows that some time was filled in; no particular value is checked.
  EXPECT_NE(entries[0].lastWrite, 0u);
  EXPECT_FALSE(entries[0].attributes & attr::kDirectory);
  EXPECT_EQ(entries[1].name, "deep");
  EXPECT_TRUE(entries[1].attributes & attr::kDirectory);
  EXPECT_EQ(entries[2].name, "empty.bin");
  EXPECT_TRUE(entries[2].attributes & attr::kHidden);
  EXPECT_EQ(entries[3].name, "sub");

  // A trailing backslash names the same folder.
  std::vector<DirEntry> again;
  ASSERT_EQ(files_.ListFolder(scratch_.Path() + "\\", again), kSuccess);
  EXPECT_EQ(again.size(), 4u);
  // "again" still holds four entries here, so an empty result shows that ListFolder replaces its
  // output rather than appending to it.
  ASSERT_EQ(files_.ListFolder(Path("sub"), again), kSuccess);
  EXPECT_TRUE(again.empty());
}

TEST_F(Win32FileSystemTest, AppendCreatesThenExtends) {
  // The first append creates the file, the second extends it, and the empty append succeeds
  // without changing anything.
  ASSERT_EQ(files_.AppendToFile(Path("log.txt"), "one\r\n"), kSuccess);
  ASSERT_EQ(files_.AppendToFile(Path("log.txt"), "two\r\n"), kSuccess);
  ASSERT_EQ(files_.AppendToFile(Path("log.txt"), ""), kSuccess);
  EXPECT_EQ(Read("log.txt"), "one\r\ntwo\r\n");
}

TEST_F(Win32FileSystemTest, WriterReplacesAndReportsItsClose) {
  Write("f.bin", "old contents, longer");
  ErrorCode e = kErrorInvalidFunction;
  // OpenWrite must truncate: the old 20-byte text is longer than the 8 new bytes, so reading back
  // exactly "data" shows nothing of it is left.
  auto writer = files_.OpenWrite(Path("f.bin"), e);
  ASSERT_TRUE(writer) << e;
  // The explicit length of 8 keeps the zero byte; built from the literal alone, the string would
  // stop at "new".
  std::string data("new\0data", 8);
  ASSERT_EQ(writer->Write(data.data(), data.size()), kSuccess);
  EXPECT_EQ(writer->Close(), kSuccess);
  // After Close, writes fail with kErrorInvalidHandle, and a second Close still reports success.
  EXPECT_EQ(writer->Write("x", 1), kErrorInvalidHandle);
  EXPECT_EQ(writer->Close(), kSuccess);
  EXPECT_EQ(Read("f.bin"), data);
}

TEST_F(Win32FileSystemTest, ReadsRanges) {
  Write("digits.txt", "0123456789");
  struct Case {
    uint64_t offset, count;
    const char* expected;
  } cases[] = {{0, 4, "0123"}, {3, 4, "3456"}, {8, 10, "89"}, {10, 1, ""}, {99, 1, ""}, {0, UINT64_MAX, "0123456789"}};
  for (const auto& c : cases) {
    // "stale" shows that the output is replaced even when nothing is read.
    std::string bytes = "stale";
    EXPECT_EQ(files_.ReadRange(Path("digits.txt"), c.offset, c.count, bytes), kSuccess);
    EXPECT_EQ(bytes, c.expected) << c.offset << "+" << c.count;
  }
}

// Sizes and positions beyond 4 GiB must not be cut to 32 bits.
TEST_F(Win32FileSystemTest, SizesAndSeeksBeyondFourGiB) {
  // kMarkAt is 2^32 + 7 = 4294967303 and kSize is 5 * 2^30 = 5368709120; both need more than 32
  // bits.
  const uint64_t kMarkAt = (uint64_t(1) << 32) + 7, kSize = uint64_t(5) << 30;
  std::string path = Path("large.bin");
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD unused = 0;
  // The result is not checked; if the file cannot be made sparse, the test still runs on a fully
  // allocated file.
  DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);  // so that no space is used
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(kMarkAt);
  DWORD written = 0;
  // The && chain skips later steps once one fails. ok is checked only after CloseHandle, so the
  // handle is closed either way.
  bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && WriteFile(h, "XYZ", 3, &written, nullptr);
  at.QuadPart = LONGLONG(kSize);
  ok = ok && SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  CloseHandle(h);
  ASSERT_TRUE(ok);

  uint64_t size = 0;
  ASSERT_EQ(files_.FileSize(path, size), kSuccess);
  EXPECT_EQ(size, kSize);
  std::vector<DirEntry> entries;
  ASSERT_EQ(files_.ListFolder(scratch_.Path(), entries), kSuccess);
  // The large file is the only entry, so its listed size can be compared directly.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].size, kSize);
  std::string bytes;
  // Five bytes starting one before the mark: the unwritten byte on each side reads as zero, around
  // "XYZ".
  ASSERT_EQ(files_.ReadRange(path, kMarkAt - 1, 5, bytes), kSuccess);
  EXPECT_EQ(bytes, std::string("\0XYZ\0", 5));
  ErrorCode e;
  auto reader = files_.OpenRead(path, e);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->Size(), kSize);
}

// The system's own error numbers for the usual failures.
TEST_F(Win32FileSystemTest, PassesOnTheSystemsErrorNumbers) {
  ASSERT_EQ(files_.CreateFolder(Path("full")), kSuccess);
  Write("full\\inside.txt", "x");
  Write("existing.txt", "existing");
  Write("readonly.txt", "readonly");
  ASSERT_EQ(files_.SetAttributes(Path("readonly.txt"), attr::kReadOnly), kSuccess);
  Write("held.txt", "held");
  ErrorCode e;
  // holder keeps held.txt open for writing through all cases below, and opening it truncates the
  // file.
  auto holder = files_.OpenWrite(Path("held.txt"), e);
  ASSERT_TRUE(holder) << e;

  auto openRead = [&](const std::string& name) {
    ErrorCode error = kSuccess;
    auto reader = files_.OpenRead(Path(name), error);
    // In these lambdas a null object and a failure code must always come together.
    EXPECT_EQ(reader == nullptr, error != kSuccess);
    return error;
  };
  auto openWrite = [&](const std::string& name) {
    ErrorCode error = kSuccess;
    auto writer = files_.OpenWrite(Path(name), error);
    EXPECT_EQ(writer == nullptr, error != kSuccess);
    return error;
  };
  auto list = [&](const std::string& name) {
    std::vector<DirEntry> entries;
    return files_.ListFolder(Path(name), entries);
  };
  // Out-parameters shared by the case lambdas; their values are never checked.
  uint32_t attributes;
  uint64_t size;
  struct Case {
    const char* what;
    std::function<ErrorCode()> call;
    ErrorCode expected;
    bool needsReadOnlyOpen = false;  // the system must refuse to open a read-only file for writing
  } cases[] = {
      {"read a missing file", [&] { return openRead("missing.txt"); }, kErrorFileNotFound},
      {"read in a missing folder", [&] { return openRead("nodir\\x.txt"); }, kErrorPathNotFound},
      {"attributes of a missing file", [&] { return files_.Attributes(Path("missing.txt"), attributes); },
       kErrorFileNotFound},
      {"size of a missing file", [&] { return files_.FileSize(Path("missing.txt"), size); }, kErrorFileNotFound},
      {"size of a folder", [&] { return files_.FileSize(Path("full"), size); }, kErrorAccessDenied},
      {"list a missing folder", [&] { return list("nodir"); }, kErrorPathNotFound},
      {"list an empty name", [&] { std::vector<DirEntry> v; return files_.ListFolder("", v); }, kErrorPathNotFound},
      {"create under a missing parent", [&] { return files_.CreateFolder(Path("nodir\\sub")); }, kErrorPathNotFound},
      {"remove a missing folder", [&] { return files_.RemoveFolder(Path("nodir")); }, kErrorFileNotFound},
      {"remove a folder that is not empty", [&] { return files_.RemoveFolder(Path("full")); }, kErrorDirNotEmpty},
      {"remove a missing file", [&] { return files_.RemoveFile(Path("missing.txt")); }, kErrorFileNotFound},
      {"copy a missing file", [&] { return files_.CopyFileTo(Path("missing.txt"), Path("x.txt"), true); },
       kErrorFileNotFound},
      {"copy onto an existing file without overwriting",
       [&] { return files_.CopyFileTo(Path("full\\inside.txt"), Path("existing.txt"), false); }, kErrorFileExists},
      {"copy over a read-only file", [&] { return files_.CopyFileTo(Path("existing.txt"), Path("readonly.txt"), true); },
       kErrorAccessDenied, true},
      {"move onto an existing file", [&] { return files_.MoveFileTo(Path("existing.txt"), Path("readonly.txt")); },
       kErrorAlreadyExists},
      {"write a read-only file", [&] { return openWrite("readonly.txt"); }, kErrorAccessDenied, true},
      {"append to a read-only file", [&] { return files_.AppendToFile(Path("readonly.txt"), "x"); },
       kErrorAccessDenied, true},
      {"remove a read-only file", [&] { return files_.RemoveFile(Path("readonly.txt")); }, kErrorAccessDenied},
      {"read a file held open for writing", [&] { return openRead("held.txt"); }, kErrorSharingViolation},
      {"write a file held open for writing", [&] { return openWrite("held.txt"); }, kErrorSharingViolation},
      {"append to a file held open for writing", [&] { return files_.AppendToFile(Path("held.txt"), "x"); },
       kErrorSharingViolation},
      {"remove a file held open for writing", [&] { return files_.RemoveFile(Path("held.txt")); },
       kErrorSharingViolation},
  };
  // Wine run by root opens read-only files for writing all the same; Windows does not.
  HANDLE probe = CreateFileA(Path("readonly.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  // If the probe opened the read-only file for writing, the system does not enforce read-only on
  // open. Cases flagged needsReadOnlyOpen are then skipped, and the probe handle is closed.
  bool readOnlyEnforced = probe == INVALID_HANDLE_VALUE;
  if (!readOnlyEnforced) CloseHandle(probe);
  for (const auto& c : cases) {
    // Only flagged cases are skipped; "remove a read-only file" is not flagged and runs on both
    // systems.
    if (!readOnlyEnforced && c.needsReadOnlyOpen) continue;
    EXPECT_EQ(c.call(), c.expected) << c.what;
  }

  // Nothing of the failures above changed the files.
  holder.reset();
  // The failed copy, move and write attempts must have left each file's contents as they were.
  EXPECT_EQ(Read("existing.txt"), "existing");
  EXPECT_EQ(Read("readonly.txt"), "readonly");
  EXPECT_EQ(Read("held.txt"), "");  // the holder truncated it when it opened it
  EXPECT_TRUE(files_.FileExists(Path("full\\inside.txt")));
}

// Readers share reading: the engine reads its own running executable.
TEST_F(Win32FileSystemTest, ReadersShareReading) {
  Write("shared.txt", "shared");
  ErrorCode e;
  // first stays open while Read opens the file again, so the read succeeds only if OpenRead shares
  // reading.
  auto first = files_.OpenRead(Path("shared.txt"), e);
  ASSERT_TRUE(first) << e;
  EXPECT_EQ(Read("shared.txt"), "shared");
  std::string head;
  // The running executable is open by the system while the test reads it; a Windows executable
  // begins with the bytes "MZ".
  EXPECT_EQ(files_.ReadRange(platform_.Self().ExecutablePath(), 0, 2, head), kSuccess);
  EXPECT_EQ(head, "MZ");
}

// CopyFileEx and MoveFileWithProgress hand their counts on; a cancel fails the copy and
// leaves no target. The locked-target test sees a file another handle holds.
TEST_F(Win32FileSystemTest, CopiesWithProgressAndTellsALockedFile) {
  // 3 MiB plus 17 bytes, so the size is not a whole number of MiB.
  const std::string data(3 * 1024 * 1024 + 17, 'q');
  Write("big.bin", data);
  uint64_t last = 0, total = 0;
  int calls = 0;
  // record keeps the last counts it was given and returns true to let the copy or move go on.
  auto record = [&](uint64_t done, uint64_t size) {
    ++calls;
    last = done;
    total = size;
    return true;
  };
  ASSERT_EQ(files_.CopyWithProgress(Path("big.bin"), Path("copy.bin"), record), kSuccess);
  EXPECT_EQ(Read("copy.bin"), data);
  // Wine's CopyFileEx never calls the routine; Windows calls it at least at the end.
  if (calls > 0) {
    EXPECT_EQ(last, data.size());
    EXPECT_EQ(total, data.size());
    // A callback that returns false makes the copy fail with kErrorRequestAborted and leaves no
    // file named cancelled.bin.
    EXPECT_EQ(files_.CopyWithProgress(Path("big.bin"), Path("cancelled.bin"), [](uint64_t, uint64_t) { return false; }),
              kErrorRequestAborted);
    EXPECT_FALSE(files_.FileExists(Path("cancelled.bin")));
  }

  ASSERT_EQ(files_.MoveWithProgress(Path("copy.bin"), Path("moved.bin"), record), kSuccess);
  EXPECT_FALSE(files_.FileExists(Path("copy.bin")));
  // A move onto an existing name fails with kErrorAlreadyExists rather than replacing the target.
  EXPECT_EQ(files_.MoveWithProgress(Path("moved.bin"), Path("big.bin"), record), kErrorAlreadyExists);

  // OpenExclusive succeeds while no other handle is open; the reader inside the block makes it
  // fail, and leaving the block closes the reader.
  EXPECT_EQ(files_.OpenExclusive(Path("big.bin")), kSuccess);
  {
    ErrorCode e;
    auto reader = files_.OpenRead(Path("big.bin"), e);
    ASSERT_TRUE(reader) << e;
    EXPECT_EQ(files_.OpenExclusive(Path("big.bin")), kErrorSharingViolation);
  }
  EXPECT_EQ(files_.OpenExclusive(Path("missing.bin")), kErrorFileNotFound);
}

// A zero byte inside a name would make the system act on a shorter name.
TEST_F(Win32FileSystemTest, RefusesNamesWithAZeroInside) {
  Write("keep", "kept");
  // A zero-terminated system call would see only ".../keep", so each call must refuse the name
  // rather than act on "keep".
  std::string cut = Path("keep") + std::string("\0.txt", 5);
  EXPECT_EQ(files_.RemoveFile(cut), kErrorInvalidName);
  EXPECT_EQ(files_.SetAttributes(cut, attr::kHidden), kErrorInvalidName);
  EXPECT_EQ(files_.AppendToFile(cut, "more"), kErrorInvalidName);
  ErrorCode e;
  EXPECT_FALSE(files_.OpenWrite(cut, e));
  EXPECT_EQ(e, kErrorInvalidName);
  EXPECT_FALSE(files_.FileExists(cut));
  // "keep" still has its contents and did not become hidden, so none of the refused calls reached
  // it.
  EXPECT_EQ(Read("keep"), "kept");
  uint32_t a = 0;
  ASSERT_EQ(files_.Attributes(Path("keep"), a), kSuccess);
  EXPECT_FALSE(a & attr::kHidden);
}

TEST_F(Win32FileSystemTest, MakesFullPaths) {
  // "." resolves to the current folder, which the next check uses as its base.
  std::string base = files_.FullPath(".");
  ASSERT_FALSE(base.empty());
  // A relative name is resolved against the current folder, and "sub\\.." cancels out.
  EXPECT_EQ(files_.FullPath("sub\\..\\name.txt"), winpath::IncludeTrailingBackslash(base) + "name.txt");
  // An absolute name is normalized as text; "C:\\a\\b" need not exist.
  EXPECT_EQ(files_.FullPath("C:\\a\\b\\..\\c.txt"), "C:\\a\\c.txt");
  // An empty name gives an empty result.
  EXPECT_EQ(files_.FullPath(""), "");
}

// Names are in the ANSI code page: a byte above 127 names the same file both ways.
TEST_F(Win32FileSystemTest, KeepsAnsiNames) {
  // The byte 0xE9 used below names the same file as the wide U+00E9 only under code page 1252.
  if (GetACP() != 1252) GTEST_SKIP() << "needs code page 1252";
  Write("caf\xE9.txt", "x");
  std::vector<DirEntry> entries;
  ASSERT_EQ(files_.ListFolder(scratch_.Path(), entries), kSuccess);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "caf\xE9.txt");
  std::string wide = scratch_.Path();
  WIN32_FIND_DATAW found;
  // The wide pattern is made by widening each byte of the scratch path, so it matches only while
  // that path is plain ASCII.
  std::wstring pattern(wide.begin(), wide.end());
  // Finding the file by its wide name shows that the ANSI byte was stored as that character.
  HANDLE h = FindFirstFileW((pattern + L"\\caf\u00E9.txt").c_str(), &found);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
}

// Every name of a short path is an 8.3 name, and the short path names the same file.
TEST_F(Win32FileSystemTest, GivesShortPathsOfExistingEntries) {
  ASSERT_EQ(files_.CreateFolder(Path("Long Folder Name")), kSuccess);
  Write("Long Folder Name\\Long File Name.text", "long");
  // The query differs from the created names in case, yet it must resolve to the existing entries.
  std::string shortPath = files_.ShortPathName(Path("long folder name\\LONG FILE NAME.TEXT"));
  ASSERT_FALSE(shortPath.empty());
  std::string scratchShort = files_.ShortPathName(scratch_.Path());
  ASSERT_FALSE(scratchShort.empty());
  // The file's short path must begin with the short form of the scratch folder, so the rest holds
  // just the two created names.
  ASSERT_EQ(shortPath.compare(0, scratchShort.size(), scratchShort), 0) << shortPath;
  std::vector<std::string> names = winpath::Components(shortPath.substr(scratchShort.size()));
  ASSERT_EQ(names.size(), 2u) << shortPath;
  for (const auto& name : names) {
    size_t dot = name.find('.');
    // 8.3 rules: at most 8 characters before the dot and at most 3 after it.
    EXPECT_LE(dot == std::string::npos ? name.size() : dot, 8u) << name;
    EXPECT_LE(dot == std::string::npos ? 0 : name.size() - dot - 1, 3u) << name;
    EXPECT_EQ(name.find(' '), std::string::npos) << name;
  }
  std::string bytes;
  // Reading through the short path must reach the same file and give "long".
  EXPECT_EQ(files_.ReadWholeFile(shortPath, bytes), kSuccess);
  EXPECT_EQ(bytes, "long");
  // A trailing backslash stays; a missing entry and a cut name have no short form.
  std::string folder = files_.ShortPathName(Path("Long Folder Name") + "\\");
  // With a trailing backslash, the folder's short form equals the directory part of the file's
  // short path.
  EXPECT_EQ(folder, winpath::ExtractFilePath(shortPath));
  EXPECT_EQ(files_.ShortPathName(Path("Missing Folder\\x")), "");
  EXPECT_EQ(files_.ShortPathName(Path("Long Folder Name") + std::string("\0x", 2)), "");
}

TEST_F(Win32FileSystemTest, GivesStoredNames) {
  Write("MixedCase.TXT", "m");
  ASSERT_EQ(files_.CreateFolder(Path("Sub Folder")), kSuccess);
  struct Case {
    std::string path;
    const char* name;  // null: none
  } cases[] = {
      {Path("mixedcase.txt"), "MixedCase.TXT"},
      {Path("SUB FOLDER"), "Sub Folder"},
      {Path("sub folder\\..\\MIXEDCASE.txt"), "MixedCase.TXT"},
      {Path("Sub Folder\\"), nullptr},
      {Path("Mixed*"), nullptr},
      {Path("MixedCase.TX?"), nullptr},
      {Path("Mixed<"), nullptr},
      {Path("missing.txt"), nullptr},
      {"C:\\", nullptr},
      {"C:", nullptr},
      {Path("MixedCase.TXT") + std::string("\0x", 2), nullptr},
  };
  for (const auto& c : cases) {
    // "stale" shows that the name is cleared when StoredName fails.
    std::string name = "stale";
    // StoredName returns the entry's name as stored on disk, whatever the case of the query.
    // Wildcards, "<", a trailing backslash, a drive root, a missing entry and an embedded zero all
    // give false.
    EXPECT_EQ(files_.StoredName(c.path, name), c.name != nullptr) << c.path;
    EXPECT_EQ(name, c.name ? c.name : "") << c.path;
  }
}

// Only a 32-bit process on 64-bit Windows has redirection to turn off.
TEST_F(Win32FileSystemTest, TurnsRedirectionOffOnlyUnderWow64) {
  BOOL wow64 = FALSE;
  // IsWow64Process reports true only for a 32-bit process on 64-bit Windows.
  IsWow64Process(GetCurrentProcess(), &wow64);
  // The token starts at an arbitrary value so the test can check it is left untouched when nothing
  // is disabled.
  uintptr_t token = 12345;
  bool off = files_.DisableRedirection(token);
  EXPECT_EQ(off, bool(wow64));
  // Revert only after a successful disable, passing back the token that the disable filled in.
  if (off)
    files_.RevertRedirection(token);
  else
    EXPECT_EQ(token, 12345u);
}

TEST_F(Win32FileSystemTest, SearchesFoldersWithMasks) {
  Write("a.txt", "a");
  Write("b.TXT", "b");
  Write("c.log", "c");
  ASSERT_EQ(files_.CreateFolder(Path("sub")), kSuccess);
  auto found = [&](const std::string& pattern) {
    std::vector<DirEntry> entries;
    ErrorCode e = files_.FindFiles(pattern, entries);
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return std::make_pair(e, names);
  };
  using Names = std::vector<std::string>;
  // Mask matching ignores case: "*.txt" also finds "b.TXT".
  EXPECT_EQ(found(Path("*.txt")), std::make_pair(kSuccess, Names{"a.txt", "b.TXT"}));
  // "*.*" also matches the folder "sub", and "." and ".." are never returned.
  EXPECT_EQ(found(Path("*.*")), std::make_pair(kSuccess, Names{"a.txt", "b.TXT", "c.log", "sub"}));
  // A mask with no match gives kErrorFileNotFound; a missing folder in the pattern gives
  // kErrorPathNotFound.
  EXPECT_EQ(found(Path("*.none")).first, kErrorFileNotFound);
  EXPECT_EQ(found(Path("missing\\*.*")).first, kErrorPathNotFound);
  std::vector<DirEntry> entries;
  // A name without wildcards finds the entry itself, here a folder.
  ASSERT_EQ(files_.FindFiles(Path("sub"), entries), kSuccess);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].attributes & attr::kDirectory);
}

TEST_F(Win32FileSystemTest, GivesTheSpaceOfAVolume) {
  uint64_t free = 0, total = 0;
  ASSERT_EQ(files_.DiskSpace(scratch_.Path(), free, total), kSuccess);
  EXPECT_GT(total, 0u);
  EXPECT_LE(free, total);
  EXPECT_NE(files_.DiskSpace(Path("missing\\"), free, total), kSuccess);
  // Both counts are unsigned, so a sum of zero shows that a failed call set both to zero.
  EXPECT_EQ(free + total, 0u);
}

// Where the volume cannot compress (FAT, or a system without the control code) the
// call reports the system's refusal; where it can, the attribute follows each call.
TEST_F(Win32FileSystemTest, SetsAndClearsCompression) {
  // Compared with the raw system number, so SetCompression passes on the system's error code
  // unchanged.
  EXPECT_EQ(files_.SetCompression(Path("missing.bin"), true), ErrorCode(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(files_.CreateFolder(Path("cache")), kSuccess);
  Write("cache\\data.bin", "payload");
  for (const char* name : {"cache", "cache\\data.bin"}) {
    for (bool compressed : {true, false}) {
      const ErrorCode e = files_.SetCompression(Path(name), compressed);
      // A volume that cannot compress refuses with one of these two codes, and that step is
      // skipped.
      if (e == ErrorCode(ERROR_INVALID_FUNCTION) || e == ErrorCode(ERROR_NOT_SUPPORTED)) continue;
      ASSERT_EQ(e, kSuccess) << name;
      uint32_t a = 0;
      ASSERT_EQ(files_.Attributes(Path(name), a), kSuccess);
      EXPECT_EQ((a & attr::kCompressed) != 0, compressed) << name;
    }
  }
  // Turning compression on and off must not change the file's contents.
  EXPECT_EQ(Read("cache\\data.bin"), "payload");
}

TEST_F(Win32FileSystemTest, ReadsProfileStrings) {
  // The Name value has spaces around it and the Quoted value has quotes; the reads below expect
  // both to be stripped.
  Write("setup.ini", "[General]\r\nName = Brelmont Viewer \r\nQuoted=\"x y\"\r\n[Other]\r\nName=o\r\n");
  const std::string ini = Path("setup.ini");
  EXPECT_EQ(files_.ProfileString(ini, "General", "Name", 26000), "Brelmont Viewer");
  // Section and key lookups ignore case.
  EXPECT_EQ(files_.ProfileString(ini, "general", "NAME", 26000), "Brelmont Viewer");
  EXPECT_EQ(files_.ProfileString(ini, "General", "Quoted", 26000), "x y");
  // A size of 5 leaves room for 4 characters and the terminator: "Brel".
  EXPECT_EQ(files_.ProfileString(ini, "General", "Name", 5), "Brel");
  // A missing key and a missing file both give an empty string.
  EXPECT_EQ(files_.ProfileString(ini, "Other", "Missing", 26000), "");
  EXPECT_EQ(files_.ProfileString(Path("missing.ini"), "General", "Name", 26000), "");
}

TEST_F(Win32FileSystemTest, WritesAndDeletesProfileKeys) {
  Write("edit.ini", "[General]\r\nName=old\r\nList=a, b\r\n");
  const std::string ini = Path("edit.ini");
  // SetProfileString replaces an existing value, and the next call adds a whole new section.
  EXPECT_EQ(files_.SetProfileString(ini, "General", "Name", "new"), kSuccess);
  EXPECT_EQ(files_.SetProfileString(ini, "Added", "Key", "v"), kSuccess);
  EXPECT_EQ(files_.DeleteProfileKey(ini, "General", "List"), kSuccess);
  EXPECT_EQ(files_.ProfileString(ini, "General", "Name", 100), "new");
  EXPECT_EQ(files_.ProfileString(ini, "Added", "Key", 100), "v");
  EXPECT_EQ(files_.ProfileString(ini, "General", "List", 100), "");
  // Deleting a key that is not there, or deleting from a file that does not exist, still reports
  // success.
  EXPECT_EQ(files_.DeleteProfileKey(ini, "General", "Missing"), kSuccess);
  EXPECT_EQ(files_.DeleteProfileKey(Path("missing.ini"), "General", "Name"), kSuccess);
}

}  // namespace
}  // namespace qv::platform::win32
