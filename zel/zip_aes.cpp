/*
 * Implements ZIP AES entry encryption. DeriveKeys splits one PBKDF2 output into the AES key, the
 * HMAC key and the verifier. EntryCipher::Make builds the AES and HMAC objects from those keys.
 * Encrypt and Decrypt then take the data in pieces of any size, sharing one counter-mode key
 * stream and one running HMAC. AuthCode finishes the HMAC and is the last call.
 */
#include "zel/zip_aes.h"

#include <algorithm>
#include <string>

#include "zel/zip_format.h"

namespace zel::aes {
namespace {

// Clears key material in a way the compiler may not drop as a dead store.
void Wipe(void* data, size_t size) {
  // volatile makes every store count, so the clearing survives optimisation.
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (size--) *p++ = 0;
}

}  // namespace

size_t KeySize(uint8_t strength) {
  switch (strength) {
    case kStrength128: return 16;
    case kStrength192: return 24;
    case kStrength256: return 32;
    default: return 0;
  }
}

// Half the key size: 8, 12 or 16 bytes.
size_t SaltSize(uint8_t strength) { return KeySize(strength) / 2; }

// For AES-128 this is 8 + 2 + 10 = 20 bytes.
size_t Overhead(uint8_t strength) { return SaltSize(strength) + kVerifierSize + kAuthCodeSize; }

std::string ExtraField(const EntryAes& aes) {
  std::string extra;
  zip::Put16(extra, zip::kExtraAes);
  // The data size is 7: version, "AE", strength and method.
  zip::Put16(extra, static_cast<uint16_t>(kExtraDataSize));
  zip::Put16(extra, aes.version);
  extra += "AE";
  extra.push_back(static_cast<char>(aes.strength));
  zip::Put16(extra, aes.method);
  return extra;
}

Keys::~Keys() {
  Wipe(encryption, sizeof encryption);
  Wipe(authentication, sizeof authentication);
}

bool DeriveKeys(std::string_view password, uint8_t strength, const unsigned char* salt, Keys& keys) {
  const size_t keySize = KeySize(strength);
  if (keySize == 0) return false;
  // Sized for the largest strength, 2 * 32 + 2 = 66 bytes; AES-128 uses 34 of them.
  unsigned char derived[2 * 32 + kVerifierSize];
  const size_t size = 2 * keySize + kVerifierSize;
  if (!crypto::Pbkdf2HmacSha1(password, salt, SaltSize(strength), kIterations, derived, size)) return false;
  keys.strength = strength;
  // The output is split in this order: encryption key, authentication key, then verifier.
  std::copy_n(derived, keySize, keys.encryption);
  std::copy_n(derived + keySize, keySize, keys.authentication);
  std::copy_n(derived + 2 * keySize, kVerifierSize, keys.verifier);
  // The local copy of the key bytes is cleared before returning.
  Wipe(derived, sizeof derived);
  return true;
}

std::unique_ptr<EntryCipher> EntryCipher::Make(const Keys& keys) {
  const size_t keySize = KeySize(keys.strength);
  if (keySize == 0) return nullptr;
  std::unique_ptr<EntryCipher> cipher(new EntryCipher());
  cipher->aes_ = crypto::MakeAes(keys.encryption, keySize);
  cipher->mac_ = crypto::MakeHmacSha1(keys.authentication, keySize);
  // Returning null here destroys the partly built cipher with it.
  if (!cipher->aes_ || !cipher->mac_) return nullptr;
  return cipher;
}

EntryCipher::~EntryCipher() { Wipe(stream_, sizeof stream_); }

bool EntryCipher::ApplyKeyStream(unsigned char* data, size_t size) {
  while (size > 0) {
    // used_ starts at the buffer's size, so the first call fills the 4096-byte stream (256 blocks
    // of 16 bytes).
    if (used_ == sizeof stream_) {
      // The next counter blocks, then their encryption in one call.
      for (size_t b = 0; b < kStreamBlocks; ++b) {
        unsigned char* block = stream_ + b * crypto::kAesBlockSize;
        uint64_t counter = nextCounter_++;
        for (size_t i = 0; i < crypto::kAesBlockSize; ++i) {
          // The counter is little-endian in the first 8 bytes and the rest are zero: counter 258
          // gives 02 01 00 ... 00.
          block[i] = i < 8 ? static_cast<unsigned char>(counter & 0xFF) : 0;
          if (i < 8) counter >>= 8;
        }
      }
      // The counter blocks are encrypted in place, producing the key stream.
      if (!aes_->EncryptBlocks(stream_, stream_, kStreamBlocks)) return false;
      used_ = 0;
    }
    // Unused key stream carries over to the next call, so pieces of any size give the same result
    // as one call.
    size_t n = std::min(size, sizeof stream_ - used_);
    for (size_t i = 0; i < n; ++i) data[i] ^= stream_[used_ + i];
    used_ += n;
    data += n;
    size -= n;
  }
  return true;
}

bool EntryCipher::Encrypt(unsigned char* data, size_t size) {
  // The HMAC covers the encrypted bytes, so it is updated after the XOR.
  return ApplyKeyStream(data, size) && mac_->Update(data, size);
}

bool EntryCipher::Decrypt(unsigned char* data, size_t size) {
  // The input is already encrypted, so the HMAC is updated before it is decrypted.
  return mac_->Update(data, size) && ApplyKeyStream(data, size);
}

bool EntryCipher::AuthCode(unsigned char out[kAuthCodeSize]) {
  unsigned char full[crypto::kSha1Size];
  if (!mac_->Final(full)) return false;
  // Only the first 10 of the 20 HMAC-SHA1 bytes are kept.
  std::copy_n(full, kAuthCodeSize, out);
  return true;
}

bool SameBytes(const unsigned char* a, const unsigned char* b, size_t size) {
  unsigned char difference = 0;
  // ORing the XOR of every byte pair gives zero only when all pairs match.
  for (size_t i = 0; i < size; ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace zel::aes
