#pragma once
// Entries encrypted with the common ZIP AES extension (method 99, extra field 0x9901).
//
// The entry's data is: a salt (8, 12 or 16 bytes for AES-128, -192, -256), a 2-byte
// password verifier, the encrypted data, and a 10-byte authentication code. PBKDF2-
// HMAC-SHA1 (1000 rounds) over the password and the salt gives the AES key, the HMAC
// key and the verifier, in that order. The data is AES in counter mode, the counter a
// little-endian number starting at 1; the code is the first 10 bytes of HMAC-SHA1 over
// the encrypted data. AE-1 entries also keep the CRC-32 of the plain data, AE-2 entries
// store 0 there and rely on the code alone.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "zel/zip_crypto.h"

namespace zel::aes {

inline constexpr uint16_t kAe1 = 1;
inline constexpr uint16_t kAe2 = 2;
inline constexpr uint8_t kStrength128 = 1;
inline constexpr uint8_t kStrength192 = 2;
inline constexpr uint8_t kStrength256 = 3;
inline constexpr size_t kVerifierSize = 2;
inline constexpr size_t kAuthCodeSize = 10;
inline constexpr uint32_t kIterations = 1000;
inline constexpr size_t kExtraDataSize = 7;  // version, "AE", strength, method

// 0 for a strength the extension does not define.
size_t KeySize(uint8_t strength);
size_t SaltSize(uint8_t strength);
// The bytes an entry's data has beyond the encrypted data: salt, verifier and code.
size_t Overhead(uint8_t strength);

// What the extra field 0x9901 says; `strength` 0 when there is none.
struct EntryAes {
  uint16_t version = 0;  // kAe1 or kAe2
  uint8_t strength = 0;
  uint16_t method = 0;  // the compression method of the decrypted data
};

// The extra field of an entry written with `aes`, tag and size included.
std::string ExtraField(const EntryAes& aes);

struct Keys {
  uint8_t strength = 0;
  unsigned char encryption[32] = {};
  unsigned char authentication[32] = {};
  unsigned char verifier[kVerifierSize] = {};
  ~Keys();
};

// False only when the system's cryptography fails.
bool DeriveKeys(std::string_view password, uint8_t strength, const unsigned char* salt, Keys& keys);

// Counter-mode encryption of one entry's data, keeping the authentication code over the
// encrypted bytes. Data may come in pieces of any size.
class EntryCipher {
 public:
  // Null when the system's cryptography fails.
  static std::unique_ptr<EntryCipher> Make(const Keys& keys);
  ~EntryCipher();

  bool Encrypt(unsigned char* data, size_t size);  // in place
  bool Decrypt(unsigned char* data, size_t size);  // in place
  // The code over everything encrypted or decrypted; the cipher is spent after it.
  bool AuthCode(unsigned char out[kAuthCodeSize]);

 private:
  EntryCipher() = default;
  bool ApplyKeyStream(unsigned char* data, size_t size);

  static constexpr size_t kStreamBlocks = 256;
  std::unique_ptr<crypto::BlockCipher> aes_;
  std::unique_ptr<crypto::Hmac> mac_;
  uint64_t nextCounter_ = 1;
  unsigned char stream_[kStreamBlocks * crypto::kAesBlockSize] = {};
  size_t used_ = sizeof stream_;
};

// Compares without stopping at the first difference, so the time taken tells nothing.
bool SameBytes(const unsigned char* a, const unsigned char* b, size_t size);

}  // namespace zel::aes
