// The real zel.lib, loaded the way the engine loads it. The library is looked for next
// to the test program, then in the zel folder of the build beside it (..\zel\zel.lib),
// or where QV_ZEL_LIB names.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/pe_image.h"
#include "zel/zel_api.h"
#include "zel/zip_writer.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as binary; a missing file gives an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string LibraryPath() {
  // QV_ZEL_LIB, when set, overrides the search even if the path does not exist.
  if (const char* named = std::getenv("QV_ZEL_LIB")) return named;
  char exe[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
  fs::path folder = fs::path(std::string(exe, n)).parent_path();
  // The folder next to the test program is checked first, then ..\zel beside it.
  for (const fs::path& candidate : {folder / "zel.lib", folder.parent_path() / "zel" / "zel.lib"})
    if (fs::exists(candidate)) return candidate.string();
  // If neither exists, the path next to the program is still returned, so SetUp's failed load
  // names where it looked.
  return (folder / "zel.lib").string();
}

class ZelDllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps concurrent test runs from sharing a scratch folder.
    folder_ = std::string(temp) + "zeldll" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
    path_ = LibraryPath();
    library_ = LoadLibraryA(path_.c_str());
    // ASSERT in SetUp stops the test body from running, so later tests never call through null
    // pointers.
    ASSERT_NE(library_, nullptr) << "cannot load " << path_ << " (error " << GetLastError() << ")";
    // The cast goes through void(*)(), so converting the FARPROC is a cast between function
    // pointer types.
    open_ = reinterpret_cast<ZelOpenListArchiveFn>(reinterpret_cast<void (*)()>(GetProcAddress(library_, "OpenListArchive")));
    close_ = reinterpret_cast<ZelCloseListArchiveFn>(reinterpret_cast<void (*)()>(GetProcAddress(library_, "CloseListArchive")));
    extract_ = reinterpret_cast<ZelExtractArchiveFn>(reinterpret_cast<void (*)()>(GetProcAddress(library_, "ExtractArchive")));
    lastError_ = reinterpret_cast<ZelGetLastArchiveErrorFn>(reinterpret_cast<void (*)()>(GetProcAddress(library_, "GetLastArchiveError")));
    lastText_ = reinterpret_cast<ZelGetLastArchiveErrorTextFn>(reinterpret_cast<void (*)()>(GetProcAddress(library_, "GetLastArchiveErrorText")));
    // All five exports must resolve before any test calls them.
    ASSERT_TRUE(open_ && close_ && extract_ && lastError_ && lastText_);
  }
  void TearDown() override {
    // The scratch folder is removed even if a test fails midway.
    if (library_) FreeLibrary(library_);
    std::error_code ec;
    // Read-only attributes, such as the one set on readme.txt, are cleared first so remove_all can
    // delete the files.
    for (auto& p : fs::recursive_directory_iterator(folder_, ec)) SetFileAttributesA(p.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(folder_, ec);
  }

  std::string folder_, path_;
  HMODULE library_ = nullptr;
  ZelOpenListArchiveFn open_ = nullptr;
  ZelCloseListArchiveFn close_ = nullptr;
  ZelExtractArchiveFn extract_ = nullptr;
  ZelGetLastArchiveErrorFn lastError_ = nullptr;
  ZelGetLastArchiveErrorTextFn lastText_ = nullptr;
};

// Progress saves the counts of its last call, so a test can check the final report; both callbacks
// always return 1.
int64_t g_lastDone = 0, g_lastTotal = 0;
int32_t ZEL_CALL Progress(const char*, int64_t done, int64_t total) {
  g_lastDone = done;
  g_lastTotal = total;
  return 1;
}
int32_t ZEL_CALL Continue(int32_t, int32_t) { return 1; }

TEST_F(ZelDllTest, ImageIsADllWithThePlainExportsAndNothingBehindItsLastSection) {
  std::string file = ReadBytes(path_);
  qv::pe::Image image;
  std::string why;
  ASSERT_TRUE(qv::pe::ParseHeaders(file, image, &why)) << why;
  EXPECT_TRUE(image.characteristics & qv::pe::kCharacteristicDll);
  EXPECT_EQ(image.pointerToSymbolTable, 0u);
  // StubSize equal to the file size means nothing follows the last section, so appended data would
  // start exactly at the file's end.
  EXPECT_EQ(image.StubSize(), file.size()) << "appended data must start right after the image";
  auto names = qv::pe::ExportNames(file, image);
  // Sorting makes the comparison independent of the export table's order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"CloseListArchive", "ExtractArchive", "GetLastArchiveError",
                                             "GetLastArchiveErrorText", "OpenListArchive"}));
}

TEST_F(ZelDllTest, LoadsWithDataAppended) {
  std::string copy = folder_ + "zel.lib";
  // Text is appended after the image; the copy must still load and resolve its exports.
  WriteBytes(copy, ReadBytes(path_) + "language file lines\r\n");
  HMODULE again = LoadLibraryA(copy.c_str());
  ASSERT_NE(again, nullptr) << GetLastError();
  EXPECT_NE(GetProcAddress(again, "ExtractArchive"), nullptr);
  FreeLibrary(again);
}

TEST_F(ZelDllTest, ListsAndExtractsWithTheWin32Calls) {
  std::string archive;
  {
    zel::ZipWriter writer(zel::MakeMemorySink(archive));
    // A 200000-byte entry with a fixed time, checked after extraction.
    writer.AddBytes("readme.txt", std::string(200000, 'r'), 1300000000);
    writer.AddBytes("sub/dir/data.bin", "data");
    writer.AddFolder("empty/");
    ASSERT_TRUE(writer.Finish().Ok());
  }
  // Mark readme.txt read-only the way a Windows zip tool would.
  std::string sig("PK\x01\x02", 4);
  // Offset 38 of a ZIP central directory header is the external attributes, whose low byte holds
  // the DOS attribute bits; the first such header belongs to readme.txt, the first entry added.
  archive[archive.find(sig) + 38] |= FILE_ATTRIBUTE_READONLY;
  WriteBytes(folder_ + "a.zip", archive);

  ZelEntry* entries = nullptr;
  int32_t count = 0;
  // The archive is reopened from disk so the listing goes through Win32Io.
  void* handle = open_((folder_ + "a.zip").c_str(), 0, nullptr, 0, 0, 0, "", &entries, &count);
  ASSERT_NE(handle, nullptr) << lastText_(0);
  ASSERT_EQ(count, 3);
  // Listed names use backslashes, although the archive stores forward slashes.
  EXPECT_STREQ(entries[1].name, "sub\\dir\\data.bin");
  // Index 2 is the empty folder, the third entry added.
  EXPECT_EQ(entries[2].flags, static_cast<uint32_t>(ZEL_ENTRY_FOLDER));
  close_(handle);

  std::string out = folder_ + "out\\deeper";
  // out\deeper does not exist yet; the extraction is expected to create the whole path.
  ASSERT_NE(extract_((folder_ + "a.zip").c_str(), 1, out.c_str(), nullptr, 1, "", nullptr, Progress, Continue, nullptr), 0)
      << lastText_(0);
  // The total is the data bytes only: 200000 + 4 = 200004, with 0 for the folder.
  EXPECT_EQ(g_lastTotal, 200004);
  EXPECT_EQ(g_lastDone, g_lastTotal);
  EXPECT_EQ(ReadBytes(out + "\\sub\\dir\\data.bin"), "data");
  DWORD attributes = GetFileAttributesA((out + "\\readme.txt").c_str());
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(GetFileAttributesA((out + "\\empty").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA((out + "\\readme.txt").c_str(), GetFileExInfoStandard, &data));
  uint64_t ticks = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  // Unix seconds to FILETIME ticks: 11644473600 s lie between 1601 and 1970, and a second is 10^7
  // ticks of 100 ns.
  EXPECT_EQ(ticks, (1300000000ULL + 11644473600ULL) * 10000000ULL);

  // Extracting again over the read-only file replaces it when asked to.
  ASSERT_NE(extract_((folder_ + "a.zip").c_str(), 1, out.c_str(), nullptr, 1, "", nullptr, nullptr, nullptr, nullptr), 0)
      << lastText_(0);
}

TEST_F(ZelDllTest, FailuresSetTheThreadsLastError) {
  // With null entries and count, the open is still expected to fail for a missing archive.
  EXPECT_EQ(open_((folder_ + "missing.zip").c_str(), 0, nullptr, 0, 0, 0, "", nullptr, nullptr), nullptr);
  ZelEntry* entries = nullptr;
  int32_t count = 0;
  EXPECT_EQ(open_((folder_ + "missing.zip").c_str(), 0, nullptr, 0, 0, 0, "", &entries, &count), nullptr);
  // The thread's last error holds the code of the second failed open.
  EXPECT_EQ(lastError_(0), ZEL_ERROR_ARCHIVE_NOT_FOUND);
  // The error text is expected to name the archive.
  EXPECT_NE(std::string(lastText_(0)).find("missing.zip"), std::string::npos);

  // The entry name climbs one folder above the destination.
  WriteBytes(folder_ + "evil.zip", [] {
    std::string bytes;
    zel::ZipWriter writer(zel::MakeMemorySink(bytes));
    writer.AddBytes("..\\evil.txt", "x");
    writer.Finish();
    return bytes;
  }());
  EXPECT_EQ(extract_((folder_ + "evil.zip").c_str(), 1, (folder_ + "out").c_str(), nullptr, 1, "", nullptr, nullptr,
                     nullptr, nullptr),
            0);
  EXPECT_EQ(lastError_(0), ZEL_ERROR_UNSAFE_NAME);
  // Nothing may appear in folder_, the parent the name points at.
  EXPECT_EQ(GetFileAttributesA((folder_ + "evil.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

std::string FromHex(const char* hex) {
  std::string bytes;
  // Each pair of characters becomes one byte; a trailing odd character is ignored.
  for (; hex[0] && hex[1]; hex += 2) bytes.push_back(static_cast<char>(std::stoi(std::string(hex, 2), nullptr, 16)));
  return bytes;
}

// An archive made by 7-Zip (`7zz a -tzip -psecret -mem=AES128 -mm=Deflate`): hello.txt
// stored, sub/lines.txt deflated, both AES-128 in the AE-2 form.
const char kSevenZipAes128[] =
    "504b03043300010063000000215000000000330000001f00000009000b0068656c6c6f2e747874019907000200414501"
    "00008bec392cfbed8c68c89513f39b704aa0facbe8c71aea0ea2b02c2b299617c81161bab1654f9e4a53eb9d4f0eb719"
    "c865bca6a6504b0304330001006300000021500000000036000000300200000d000b007375622f6c696e65732e747874"
    "0199070002004145010800e6bb145735b9e9138ef5dc4aab290894d0f31912a09b5c5a9c755535b2b665b6091eda4d40"
    "e0a38a4158a198dab2ecf01a50e465fabe504b01023f033300010063000000215000000000330000001f00000009002f"
    "000000000000002080a4810000000068656c6c6f2e7478740a00200000000000010018000000056936c0d50100000000"
    "0000000000000000000000000199070002004145010000504b01023f0333000100630000002150000000003600000030"
    "0200000d002f000000000000002080a481650000007375622f6c696e65732e7478740a00200000000000010018000000"
    "056936c0d501000000000000000000000000000000000199070002004145010800504b05060000000002000200d00000"
    "00d10000000000";

int32_t ZEL_CALL OfferSecret(char* buffer) {
  // The buffer is filled with the right password, so an extraction that consults this callback
  // succeeds.
  std::strcpy(buffer, "secret");
  return 1;
}

// The library decrypts with the system's CNG: archives from 7-Zip and from the builder's
// writer (which encrypts with CNG in this program), a password from the argument or the
// callback, and 1003 for a wrong one.
TEST_F(ZelDllTest, ExtractsAesArchivesWithTheSystemsCryptography) {
  std::string lines;
  // 40 lines of 14 bytes, 560 bytes in all.
  for (int i = 0; i < 40; ++i) lines += "deflated line\n";
  WriteBytes(folder_ + "seven.zip", FromHex(kSevenZipAes128));
  std::string ours;
  {
    zel::ZipWriterOptions options;
    options.password = "secret";
    // The same password as in the 7-Zip archive, so one loop checks both.
    zel::ZipWriter writer(zel::MakeMemorySink(ours), options);
    writer.AddBytes("hello.txt", "Hello from an AES-128 archive.\n");
    writer.AddBytes("sub/lines.txt", lines);
    ASSERT_TRUE(writer.Finish().Ok());
  }
  WriteBytes(folder_ + "ours.zip", ours);

  for (const char* name : {"seven.zip", "ours.zip"}) {
    std::string archive = folder_ + name;
    std::string out = folder_ + "out-" + name;
    // "Secret" differs only in case; the extraction must fail even though OfferSecret would give
    // the right password.
    EXPECT_EQ(extract_(archive.c_str(), 1, out.c_str(), nullptr, 1, "Secret", OfferSecret, nullptr, nullptr, nullptr), 0)
        << name;
    EXPECT_EQ(lastError_(0), ZEL_ERROR_CANNOT_OPEN) << name << ": " << lastText_(0);
    // The destination folder itself must not have been created.
    EXPECT_EQ(GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES) << "a wrong password writes nothing";

    ASSERT_NE(extract_(archive.c_str(), 1, out.c_str(), nullptr, 1, "secret", nullptr, nullptr, nullptr, nullptr), 0)
        << name << ": " << lastText_(0);
    EXPECT_EQ(ReadBytes(out + "\\hello.txt"), "Hello from an AES-128 archive.\n") << name;
    EXPECT_EQ(ReadBytes(out + "\\sub\\lines.txt"), lines) << name;

    std::string again = out + "-callback";
    // With an empty password argument, the password comes from OfferSecret.
    ASSERT_NE(extract_(archive.c_str(), 1, again.c_str(), nullptr, 1, "", OfferSecret, nullptr, nullptr, nullptr), 0)
        << name << ": " << lastText_(0);
    EXPECT_EQ(ReadBytes(again + "\\sub\\lines.txt"), lines) << name;
  }

  // A changed byte of the encrypted data fails its authentication and leaves no file.
  std::string changed = ours;
  // The offset steps past the 13-byte name in the entry's first header and into its data, so the
  // flipped bit falls in bytes the authentication code covers.
  changed[changed.find("sub/lines.txt") + 13 + 11 + 18 + 2] ^= 1;
  WriteBytes(folder_ + "changed.zip", changed);
  std::string out = folder_ + "out-changed";
  EXPECT_EQ(extract_((folder_ + "changed.zip").c_str(), 1, out.c_str(), nullptr, 1, "secret", nullptr, nullptr, nullptr,
                     nullptr),
            0);
  EXPECT_EQ(lastError_(0), ZEL_ERROR_DATA) << lastText_(0);
  // hello.txt, which comes before the changed entry, is still extracted.
  EXPECT_EQ(ReadBytes(out + "\\hello.txt"), "Hello from an AES-128 archive.\n");
  EXPECT_EQ(GetFileAttributesA((out + "\\sub\\lines.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
