/*
 * Checks the crypto primitives against known answers, then the AES layer's counter-mode key stream
 * and key split, then whole archives written with a password and read back through the reader, the
 * extractor and the component interface. The archive tests share EncryptedArchiveTest, which
 * builds an archive in memory, writes it to a temporary folder and extracts it into an "out"
 * subfolder. Several tests change a byte at a ZIP header offset, then check the error code and
 * that nothing of the damaged file stays. The last test exchanges archives with the 7zz command,
 * when it is installed.
 */
#include "zel/zip_aes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <optional>

#include "zel/posix_io.h"
#include "zel/zel_component.h"
#include "zel/zel_test_support.h"
#include "zel/zip_crypto.h"
#include "zel/zip_extractor.h"
#include "zel/zip_format.h"
#include "zel/zip_reader.h"

namespace zel {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// Reads two hex digits at a time: "abc" gives the one byte 0xab because a trailing odd digit is
// dropped, and a non-hex pair makes std::stoi throw.
std::string Unhex(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

// Each byte becomes two lowercase digits, high nibble first: 0x3c gives "3c".
std::string Hex(const unsigned char* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < size; ++i) {
    hex.push_back(digits[data[i] >> 4]);
    hex.push_back(digits[data[i] & 15]);
  }
  return hex;
}

// Views a string's bytes as unsigned char for the crypto calls.
const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

TEST(ZipCryptoTest, Pbkdf2HmacSha1KnownAnswers) {
  struct Case {
    std::string password, salt;
    uint32_t iterations;
    const char* expected;
  };
  // RFC 6070.
  const Case cases[] = {
      {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  for (const auto& c : cases) {
    // The output length comes from the expected hex: 40 digits ask for 20 bytes, 50 digits for 25
    // bytes (more than one SHA-1 output, so a second PBKDF2 block is needed), and 32 digits for 16
    // bytes.
    std::vector<unsigned char> out(std::strlen(c.expected) / 2);
    // The password goes as a string_view and the salt with an explicit size, so the NUL bytes
    // inside the last case count.
    ASSERT_TRUE(crypto::Pbkdf2HmacSha1(c.password, Bytes(c.salt), c.salt.size(), c.iterations, out.data(), out.size()));
    EXPECT_EQ(Hex(out.data(), out.size()), c.expected) << c.password << " " << c.iterations;
  }
}

TEST(ZipCryptoTest, AesKnownAnswers) {
  // FIPS-197, appendix C.
  const std::string plain = Unhex("00112233445566778899aabbccddeeff");
  // 32 key bytes; each case uses only its first keySize of them.
  const std::string keyBytes = Unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  struct Case {
    size_t keySize;
    const char* expected;
  };
  for (const Case& c : {Case{16, "69c4e0d86a7b0430d8cdb78070b4c55a"}, Case{24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
                        Case{32, "8ea2b7ca516745bfeafc49904b496089"}}) {
    auto aes = crypto::MakeAes(Bytes(keyBytes), c.keySize);
    ASSERT_NE(aes, nullptr) << c.keySize;
    unsigned char out[32];
    // The same block twice must give the same output twice, which shows that no block depends on
    // the one before it.
    std::string twice = plain + plain;
    ASSERT_TRUE(aes->EncryptBlocks(Bytes(twice), out, 2));
    EXPECT_EQ(Hex(out, 16), c.expected) << c.keySize;
    EXPECT_EQ(Hex(out + 16, 16), c.expected) << "ECB: every block alone";
  }
  // 20 is none of the three AES key sizes, so no cipher is made.
  EXPECT_EQ(crypto::MakeAes(Bytes(keyBytes), 20), nullptr);
}

TEST(ZipCryptoTest, HmacSha1KnownAnswers) {
  // RFC 2202, cases 1, 2, 3 and 6 (a key longer than a block).
  struct Case {
    std::string key, data;
    const char* expected;
  };
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
  };
  for (const auto& c : cases) {
    // The last case's 80-byte key is longer than SHA-1's 64-byte block.
    auto mac = crypto::MakeHmacSha1(Bytes(c.key), c.key.size());
    ASSERT_NE(mac, nullptr);
    // In two pieces: the code covers everything given.
    size_t half = c.data.size() / 2;
    // "Hi There" goes in as 4 and 4 bytes; with an odd size, the second piece takes the extra
    // byte.
    ASSERT_TRUE(mac->Update(Bytes(c.data), half));
    ASSERT_TRUE(mac->Update(Bytes(c.data) + half, c.data.size() - half));
    unsigned char out[crypto::kSha1Size];
    ASSERT_TRUE(mac->Final(out));
    EXPECT_EQ(Hex(out, sizeof out), c.expected) << c.data;
  }
}

TEST(ZipAesTest, CounterIsLittleEndianFromOneAcrossPieces) {
  aes::Keys keys;
  keys.strength = aes::kStrength128;
  // The encryption key is the bytes 0 to 15.
  for (int i = 0; i < 16; ++i) keys.encryption[i] = static_cast<unsigned char>(i);
  // 300 blocks: past the 256th, where the counter's second byte first changes.
  const size_t size = 300 * 16;
  // The input is all zeros, so after Encrypt the buffer holds the raw key stream.
  std::vector<unsigned char> stream(size, 0);
  // The loop below feeds pieces of 1, 4, 13, 40, 24, ... bytes, always from 1 to 97 and clipped at
  // the end, so that blocks are split across calls.
  auto cipher = aes::EntryCipher::Make(keys);
  ASSERT_NE(cipher, nullptr);
  // Odd piece sizes: the key stream carries on across calls.
  for (size_t at = 0, piece = 1; at < size; at += piece, piece = piece * 3 % 97 + 1)
    ASSERT_TRUE(cipher->Encrypt(stream.data() + at, std::min(piece, size - at)));

  // The expected stream is plain AES-128 of each counter block, built here independently of
  // EntryCipher.
  auto aes = crypto::MakeAes(keys.encryption, 16);
  for (uint64_t counter : {1u, 2u, 255u, 256u, 257u, 300u}) {
    // Counter 256 gives the block {0x00, 0x01, 0, ...}: low byte first, the rest zero. Counting
    // starts at 1, so block n sits at offset (n-1)*16.
    unsigned char block[16] = {static_cast<unsigned char>(counter & 0xFF), static_cast<unsigned char>(counter >> 8)};
    unsigned char expected[16];
    ASSERT_TRUE(aes->EncryptBlocks(block, expected, 1));
    EXPECT_EQ(Hex(stream.data() + (counter - 1) * 16, 16), Hex(expected, 16)) << counter;
  }
}

TEST(ZipAesTest, KeysSplitAesKeyThenHmacKeyThenVerifier) {
  // The direct PBKDF2 call below reads SaltSize(strength) bytes of this string.
  const std::string salt = "0123456789abcdef";
  for (uint8_t strength : {aes::kStrength128, aes::kStrength192, aes::kStrength256}) {
    const size_t keySize = aes::KeySize(strength);
    aes::Keys keys;
    ASSERT_TRUE(aes::DeriveKeys("secret", strength, Bytes(salt), keys));
    // One 1000-round PBKDF2 run over 2*keySize+2 bytes: with a keySize of 32 it gives 66 bytes,
    // 0-31 for encryption, 32-63 for authentication and 64-65 for the verifier.
    std::vector<unsigned char> derived(2 * keySize + 2);
    ASSERT_TRUE(crypto::Pbkdf2HmacSha1("secret", Bytes(salt), aes::SaltSize(strength), 1000, derived.data(), derived.size()));
    EXPECT_EQ(Hex(keys.encryption, keySize), Hex(derived.data(), keySize));
    EXPECT_EQ(Hex(keys.authentication, keySize), Hex(derived.data() + keySize, keySize));
    EXPECT_EQ(Hex(keys.verifier, 2), Hex(derived.data() + 2 * keySize, 2));
  }
  aes::Keys keys;
  // Strength 4 is none of the three known strengths, so derivation fails.
  EXPECT_FALSE(aes::DeriveKeys("secret", 4, Bytes(salt), keys));
}

// Archives written with a password, read back through the reader, the extractor and
// the component.
class EncryptedArchiveTest : public ::testing::Test {
 protected:
  // Every test archive uses the password "pass word" unless given another; level 0 asks for stored
  // data.
  static std::string Encrypted(std::initializer_list<std::pair<std::string, std::string>> entries, int level = 6,
                               const std::string& password = "pass word") {
    ZipWriterOptions options;
    options.level = level;
    options.password = password;
    return test::MakeZip(entries, options);
  }
  // Each call overwrites a.zip and extracts into the same "out" folder.
  Error Extract(const std::string& archive, const std::string& password, const ExtractCallbacks& callbacks = {}) {
    WriteFile(tmp_ / "a.zip", archive);
    ExtractRequest request;
    request.destination = Out();
    request.password = password;
    return ExtractArchive(io_, tmp_ / "a.zip", request, callbacks);
  }
  std::string Out() const { return tmp_ / "out"; }
  // An empty map when "out" was never created, which the wrong-password cases rely on.
  std::map<std::string, std::string> OutTree() const {
    return fs::exists(Out()) ? test::TreeOf(Out()) : std::map<std::string, std::string>{};
  }

  PosixIo io_;
  TempFolder tmp_;
};

TEST_F(EncryptedArchiveTest, RoundTrips) {
  const std::string big = test::TextBytes(700000) + test::RandomBytes(300000);  // several read buffers
  struct Case {
    const char* what;
    int level;
    std::string data;
    uint16_t method;  // inside the encryption
  };
  const Case cases[] = {
      {"deflated", 6, test::TextBytes(5000), zip::kMethodDeflated},
      {"stored by choice", 0, test::TextBytes(5000), zip::kMethodStored},
      {"stored: random data does not deflate", 6, test::RandomBytes(5000), zip::kMethodStored},
      {"empty", 6, "", zip::kMethodStored},
      {"larger than a buffer", 6, big, zip::kMethodDeflated},
      {"larger than a buffer, stored", 0, big, zip::kMethodStored},
  };
  for (const auto& c : cases) {
    // The folder entry comes first and the file second, hence Entries()[0] and [1].
    std::string archive = Encrypted({{"dir/", ""}, {"dir/f.bin", c.data}}, c.level);
    WriteFile(tmp_ / "a.zip", archive);
    std::unique_ptr<ZipReader> reader;
    ASSERT_TRUE(ZipReader::Open(io_, tmp_ / "a.zip", reader).Ok()) << c.what;
    const ZipEntry& folder = reader->Entries()[0];
    EXPECT_FALSE(folder.encrypted) << "folders carry no data to hide";
    const ZipEntry& entry = reader->Entries()[1];
    EXPECT_TRUE(entry.encrypted && (entry.flags & zip::kFlagEncrypted)) << c.what;
    EXPECT_EQ(entry.method, zip::kMethodAes) << c.what;
    EXPECT_EQ(entry.aes.version, aes::kAe2) << c.what;
    EXPECT_EQ(entry.aes.strength, aes::kStrength256) << c.what;
    // Random data and empty data come out stored even at level 6, so the method inside the
    // encryption depends on the data.
    EXPECT_EQ(entry.aes.method, c.method) << c.what;
    EXPECT_EQ(entry.crc32, 0u) << "AE-2 stores no CRC";
    EXPECT_EQ(entry.size, c.data.size()) << c.what;

    aes::Keys keys;
    // UnlockEntry derives the keys and checks the verifier; ReadEntry then decrypts with them and
    // passes the data in chunks.
    ASSERT_TRUE(reader->UnlockEntry(entry, "pass word", keys).Ok()) << c.what;
    std::string read;
    Error e = reader->ReadEntry(entry, [&](const char* data, size_t size) {
      read.append(data, size);
      return Error{};
    }, &keys);
    ASSERT_TRUE(e.Ok()) << c.what << ": " << e.text;
    EXPECT_TRUE(read == c.data) << c.what;

    // The same archive goes through ExtractArchive; "out" is removed after each case so the next
    // one starts empty.
    ASSERT_TRUE(Extract(archive, "pass word").Ok()) << c.what;
    EXPECT_TRUE(ReadFile(Out() + "/dir/f.bin") == c.data) << c.what;
    fs::remove_all(Out());
  }
}

TEST_F(EncryptedArchiveTest, EveryEntryHasItsOwnSalt) {
  // Identical input written twice must give different bytes, and the plain text must appear
  // nowhere in either archive.
  std::string one = Encrypted({{"a", "same"}, {"b", "same"}});
  std::string two = Encrypted({{"a", "same"}, {"b", "same"}});
  EXPECT_NE(one, two);
  EXPECT_EQ(one.find("same"), std::string::npos);
}

TEST_F(EncryptedArchiveTest, PasswordFromTheRequestOrTheCallback) {
  const std::string archive = Encrypted({{"one.txt", "first"}, {"two.txt", "second"}});
  struct Case {
    const char* what;
    std::string given;
    std::optional<std::string> offered;  // nullopt: the callback has none
    int32_t code;
    int asked;
  };
  // asked counts callback calls over two encrypted entries. It is 1 when the request's password is
  // empty and 0 otherwise, even for a wrong given password, which the callback then never gets to
  // replace.
  const Case cases[] = {
      {"right password", "pass word", "unused", ZEL_OK, 0},
      {"from the callback", "", "pass word", ZEL_OK, 1},
      {"wrong password", "Pass word", "pass word", ZEL_ERROR_CANNOT_OPEN, 0},
      {"wrong from the callback", "", "nope", ZEL_ERROR_CANNOT_OPEN, 1},
      {"none at all", "", std::nullopt, ZEL_ERROR_CANNOT_OPEN, 1},
  };
  for (const auto& c : cases) {
    int asked = 0;
    ExtractCallbacks callbacks;
    // Returns true only when it offers a password.
    callbacks.password = [&](std::string& password) {
      ++asked;
      if (c.offered) password = *c.offered;
      return c.offered.has_value();
    };
    Error e = Extract(archive, c.given, callbacks);
    EXPECT_EQ(e.code, c.code) << c.what << ": " << e.text;
    EXPECT_EQ(asked, c.asked) << c.what << ": asked once, and only without a password";
    if (c.code == ZEL_OK) {
      EXPECT_EQ(OutTree(), (std::map<std::string, std::string>{{"one.txt", "first"}, {"two.txt", "second"}})) << c.what;
    } else {
      EXPECT_TRUE(OutTree().empty()) << c.what << ": a wrong password writes nothing";
    }
    fs::remove_all(Out());
  }
}

// Where the parts of the first entry's data lie.
struct EntryData {
  // start is the archive offset of the entry's first data byte; size is its packed size from the
  // header.
  size_t start, size;
};
EntryData FirstEntryData(const std::string& archive) {
  // A ZIP local header has a fixed part, then the name (length at offset 26) and the extra field
  // (length at 28); the data follows, and its packed size is at offset 18.
  size_t start = zip::kLocalHeaderSize + zip::Get16(Bytes(archive) + 26) + zip::Get16(Bytes(archive) + 28);
  return {start, zip::Get32(Bytes(archive) + 18)};
}

TEST_F(EncryptedArchiveTest, ChangedBytesAreFoundAndLeaveNoFile) {
  struct Case {
    const char* what;
    int level;
    size_t at;  // from the start of the entry's data; SIZE_MAX - n: n bytes before its end
    int32_t code;
  };
  // Offsets above SIZE_MAX / 2 count from the end: SIZE_MAX - n means n bytes before the end of
  // the data.
  const size_t fromEnd = SIZE_MAX;
  // The verifier sits at offset 16 after the salt, so 18 + 100 lands 100 bytes into the encrypted
  // data. A 10-byte code ends the data, so fromEnd - 11 hits the last encrypted byte and fromEnd -
  // 1 the last code byte.
  const Case cases[] = {
      {"encrypted data, stored", 0, 18 + 100, ZEL_ERROR_DATA},
      {"encrypted data, deflated", 6, 18 + 100, ZEL_ERROR_DATA},
      {"last encrypted byte, deflated", 6, fromEnd - 11, ZEL_ERROR_DATA},
      {"authentication code", 0, fromEnd - 1, ZEL_ERROR_DATA},
      {"password verifier", 0, 16, ZEL_ERROR_CANNOT_OPEN},
  };
  for (const auto& c : cases) {
    // good.txt comes first and z.txt second; only z.txt is damaged.
    std::string archive = Encrypted({{"good.txt", "untouched"}, {"z.txt", test::TextBytes(300000)}}, c.level);
    // The second entry starts right after the first one's data.
    EntryData first = FirstEntryData(archive);
    // second starts at z.txt's local header, so FirstEntryData works on it as well.
    std::string second = archive.substr(first.start + first.size);
    EntryData data = FirstEntryData(second);
    // With a data size of 1000, fromEnd - 11 gives 1000 - 11 = 989 bytes into z.txt's data.
    size_t at = first.start + first.size + data.start + (c.at > fromEnd / 2 ? data.size - (fromEnd - c.at) : c.at);
    archive[at] ^= 0x01;
    Error e = Extract(archive, "pass word");
    // A damaged verifier looks like a wrong password (CANNOT_OPEN); damaged data or code is found
    // at the end as DATA.
    EXPECT_EQ(e.code, c.code) << c.what << ": " << e.text;
    EXPECT_NE(e.text.find("z.txt"), std::string::npos) << e.text;
    auto tree = OutTree();
    // Only z.txt is checked: good.txt may already be written before the damage in z.txt is found.
    EXPECT_EQ(tree.count("z.txt"), 0u) << c.what << ": nothing of the damaged file stays";
    fs::remove_all(Out());
  }
}

TEST_F(EncryptedArchiveTest, TooShortForItsEncryptionIsDamage) {
  // Empty and stored, so the packed data is just salt, verifier and code.
  std::string archive = Encrypted({{"a.txt", ""}}, 0);
  // Claim 10 packed bytes fewer in both headers: less than salt, verifier and code.
  auto shrink = [&](size_t sizeField) {
    uint32_t size = zip::Get32(Bytes(archive) + sizeField) - 10;
    std::string bytes;
    zip::Put32(bytes, size);
    archive.replace(sizeField, 4, bytes);
  };
  // The packed size is at offset 18 of the local header.
  shrink(18);
  std::string sig;
  zip::Put32(sig, zip::kCentralHeaderSignature);
  // In the central header, the packed size sits 20 bytes after the signature.
  shrink(archive.find(sig) + 20);
  Error e = Extract(archive, "pass word");
  EXPECT_EQ(e.code, ZEL_ERROR_DATA) << e.text;
}

TEST_F(EncryptedArchiveTest, Ae1EntriesAlsoCheckTheirCrc) {
  // AE-1 differs from AE-2 only in the version and a CRC that counts: make one of ours.
  const std::string data = test::TextBytes(2000);
  std::string archive = Encrypted({{"a.txt", data}});
  std::string sig;
  zip::Put32(sig, zip::kCentralHeaderSignature);
  size_t central = archive.find(sig);
  // The search starts at the central header, so the copy in the local header stays unchanged; the
  // byte just after the four searched bytes is set to 1.
  size_t extra = archive.find(std::string("\x01\x99\x07\x00", 4), central);
  ASSERT_NE(extra, std::string::npos);
  archive[extra + 4] = 1;
  // Returns a copy with the given value at offset 16 of the central header, where ZIP keeps the
  // CRC-32.
  auto withCrc = [&](uint32_t crc) {
    std::string bytes = archive, field;
    zip::Put32(field, crc);
    bytes.replace(central + 16, 4, field);
    return bytes;
  };
  // zlib's CRC-32 of the plain data, the value the entry should carry.
  const uint32_t crc = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  ASSERT_TRUE(Extract(withCrc(crc), "pass word").Ok());
  EXPECT_EQ(ReadFile(Out() + "/a.txt"), data);
  fs::remove_all(Out());
  // A CRC off by one bit must fail as DATA and leave no file.
  Error e = Extract(withCrc(crc ^ 1), "pass word");
  EXPECT_EQ(e.code, ZEL_ERROR_DATA) << e.text;
  EXPECT_TRUE(OutTree().empty());
}

// A password callback that offers nothing: it returns 0.
int32_t ZEL_CALL NoPassword(char*) { return 0; }

TEST_F(EncryptedArchiveTest, ThroughTheComponentInterface) {
  WriteFile(tmp_ / "e.zip", Encrypted({{"docs/", ""}, {"docs/read.txt", "read me"}, {"top.txt", test::TextBytes(3000)}}));
  Component component(io_);
  // Listing needs no password.
  ZelEntry* entries = nullptr;
  int32_t count = 0;
  // Listing passes no password and no password callback.
  void* handle = component.OpenListArchive((tmp_ / "e.zip").c_str(), nullptr, nullptr, &entries, &count);
  ASSERT_NE(handle, nullptr) << Component::LastErrorText();
  ASSERT_EQ(count, 3);
  EXPECT_EQ(entries[0].flags, static_cast<uint32_t>(ZEL_ENTRY_FOLDER));
  // The component reports names with backslashes.
  EXPECT_STREQ(entries[1].name, "docs\\read.txt");
  EXPECT_EQ(entries[1].flags, static_cast<uint32_t>(ZEL_ENTRY_ENCRYPTED));
  // 7 is the length of "read me", the unpacked size.
  EXPECT_EQ(entries[1].size, 7u);
  component.CloseListArchive(handle);

  auto extract = [&](const char* password) {
    // Returns 1 on success and 0 on failure; the reason is in LastError.
    return component.ExtractArchive((tmp_ / "e.zip").c_str(), Out().c_str(), nullptr, 1, password, NoPassword,
                                    nullptr, nullptr, nullptr);
  };
  EXPECT_EQ(extract("wrong"), 0);
  EXPECT_EQ(Component::LastError(), ZEL_ERROR_CANNOT_OPEN);
  EXPECT_NE(std::string(Component::LastErrorText()).find("password"), std::string::npos) << Component::LastErrorText();
  // A wrong password creates nothing, not even the destination folder.
  EXPECT_FALSE(fs::exists(Out()));
  // An empty password makes the component ask NoPassword, which offers none.
  EXPECT_EQ(extract(""), 0);
  EXPECT_EQ(Component::LastError(), ZEL_ERROR_CANNOT_OPEN);
  ASSERT_EQ(extract("pass word"), 1) << Component::LastErrorText();
  EXPECT_EQ(ReadFile(Out() + "/docs/read.txt"), "read me");
  EXPECT_EQ(ReadFile(Out() + "/top.txt"), test::TextBytes(3000));
}

// Interchange with 7-Zip, a widely used implementation of the same extension: it reads
// what the writer makes, and the reader reads its archives of every key strength, stored
// and deflated.
TEST_F(EncryptedArchiveTest, SevenZipInterchange) {
  if (!test::HaveCommand("7zz")) GTEST_SKIP() << "the 7zz command is not installed";
  WriteFile(tmp_ / "src/text.txt", test::TextBytes(400000));
  WriteFile(tmp_ / "src/sub/random.bin", test::RandomBytes(70000));
  WriteFile(tmp_ / "src/sub/tiny.txt", "tiny");
  WriteFile(tmp_ / "src/empty.txt", "");
  {
    Error e;
    ZipWriterOptions options;
    options.password = "p\xc3\xa4ss";  // as bytes, the way both sides take it
    ZipWriter writer(MakeFileSink(tmp_ / "ours.zip", e), options);
    ASSERT_TRUE(writer.AddFolderTree(tmp_ / "src").Ok());
    ASSERT_TRUE(writer.Finish().Ok());
  }
  // RunIn reports 7zz's exit status; "t" tests the archive with the password.
  EXPECT_TRUE(test::RunIn(tmp_.Path(), "7zz t -p'p\xc3\xa4ss' ours.zip"));
  EXPECT_FALSE(test::RunIn(tmp_.Path(), "7zz t -pwrong ours.zip"));
  ASSERT_TRUE(test::RunIn(tmp_.Path(), "7zz x -p'p\xc3\xa4ss' -o7out ours.zip"));
  EXPECT_EQ(test::TreeOf(tmp_ / "7out"), test::TreeOf(tmp_ / "src"));

  for (const char* strength : {"AES128", "AES192", "AES256"}) {
    for (const char* method : {"Copy", "Deflate"}) {
      std::string name = std::string(strength) + method + ".zip";
      // 7zz packs from inside src with ".", so the entry names are relative; -mem picks the key
      // strength and -mm the method.
      ASSERT_TRUE(test::RunIn(tmp_ / "src", std::string("7zz a -tzip -ppass -mem=") + strength + " -mm=" + method +
                                                " ../" + name + " ."));
      Error e = Extract(ReadFile(tmp_ / name), "pass");
      ASSERT_TRUE(e.Ok()) << name << ": " << e.text;
      EXPECT_EQ(OutTree(), test::TreeOf(tmp_ / "src")) << name;
      fs::remove_all(Out());
      // Passwords are case-sensitive bytes: "Pass" must fail.
      EXPECT_EQ(Extract(ReadFile(tmp_ / name), "Pass").code, ZEL_ERROR_CANNOT_OPEN) << name;
    }
  }
}

}  // namespace
}  // namespace zel
