#pragma once
// The cryptographic primitives the encrypted ZIP entries need, and nothing more: AES on
// single blocks, HMAC-SHA1, PBKDF2-HMAC-SHA1 and random bytes. Windows builds take them
// from the system (bcrypt), the host build from OpenSSL's libcrypto; the format code
// above (zip_aes.h) is the same for both. Every call reports failure instead of
// throwing; a failure means the system refused, never bad input data.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace zel::crypto {

inline constexpr size_t kAesBlockSize = 16;
inline constexpr size_t kSha1Size = 20;

// AES with one key (16, 24 or 32 bytes) in ECB: the counter mode is driven above it.
class BlockCipher {
 public:
  virtual ~BlockCipher() = default;
  // Encrypts `blocks` whole blocks from `in` to `out` (which may be the same buffer).
  virtual bool EncryptBlocks(const unsigned char* in, unsigned char* out, size_t blocks) = 0;
};

class Hmac {
 public:
  virtual ~Hmac() = default;
  virtual bool Update(const unsigned char* data, size_t size) = 0;
  // The 20-byte code of everything given to Update; the object is spent after it.
  virtual bool Final(unsigned char out[kSha1Size]) = 0;
};

// Null when the system cannot provide the primitive or the key size is wrong.
std::unique_ptr<BlockCipher> MakeAes(const unsigned char* key, size_t keySize);
std::unique_ptr<Hmac> MakeHmacSha1(const unsigned char* key, size_t keySize);

bool Pbkdf2HmacSha1(std::string_view password, const unsigned char* salt, size_t saltSize, uint32_t iterations,
                    unsigned char* out, size_t outSize);

// Bytes from the system's cryptographic random generator.
bool RandomBytes(unsigned char* out, size_t size);

}  // namespace zel::crypto
