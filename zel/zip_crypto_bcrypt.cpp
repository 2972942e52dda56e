// The cryptographic primitives on Windows: the system's CNG (bcrypt.dll).
//
// bcrypt.dll is loaded by its full path in the system folder on first use, not imported:
// the component is loaded for every archive, also on systems without CNG, and a
// setup's folder (a download folder) must not be able to supply its own bcrypt.dll.
#include <windows.h>
#include <bcrypt.h>

#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "zel/zip_crypto.h"

namespace zel::crypto {
namespace {

bool Ok(NTSTATUS status) { return status >= 0; }

// Loaded once and kept for the life of the process: closing handles while the process
// detaches the library is not safe, so the table has no destructor.
struct Cng {
  decltype(&BCryptOpenAlgorithmProvider) openAlgorithm;
  decltype(&BCryptSetProperty) setProperty;
  decltype(&BCryptGenerateSymmetricKey) generateKey;
  decltype(&BCryptDestroyKey) destroyKey;
  decltype(&BCryptEncrypt) encrypt;
  decltype(&BCryptCreateHash) createHash;
  decltype(&BCryptHashData) hashData;
  decltype(&BCryptFinishHash) finishHash;
  decltype(&BCryptDestroyHash) destroyHash;
  decltype(&BCryptDeriveKeyPBKDF2) deriveKeyPbkdf2;
  decltype(&BCryptGenRandom) genRandom;
  BCRYPT_ALG_HANDLE aes;   // ECB
  BCRYPT_ALG_HANDLE hmac;  // SHA-1 with a key
  BCRYPT_ALG_HANDLE rng;
};

template <typename Fn>
bool Find(HMODULE module, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  return fn != nullptr;
}

bool LoadCng(Cng& c) {
  char folder[MAX_PATH];
  UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  HMODULE module = LoadLibraryA((std::string(folder, n) + "\\bcrypt.dll").c_str());
  if (!module) return false;
  if (!Find(module, "BCryptOpenAlgorithmProvider", c.openAlgorithm) || !Find(module, "BCryptSetProperty", c.setProperty) ||
      !Find(module, "BCryptGenerateSymmetricKey", c.generateKey) || !Find(module, "BCryptDestroyKey", c.destroyKey) ||
      !Find(module, "BCryptEncrypt", c.encrypt) || !Find(module, "BCryptCreateHash", c.createHash) ||
      !Find(module, "BCryptHashData", c.hashData) || !Find(module, "BCryptFinishHash", c.finishHash) ||
      !Find(module, "BCryptDestroyHash", c.destroyHash) || !Find(module, "BCryptDeriveKeyPBKDF2", c.deriveKeyPbkdf2) ||
      !Find(module, "BCryptGenRandom", c.genRandom))
    return false;
  if (!Ok(c.openAlgorithm(&c.aes, BCRYPT_AES_ALGORITHM, nullptr, 0))) return false;
  wchar_t ecb[] = BCRYPT_CHAIN_MODE_ECB;
  if (!Ok(c.setProperty(c.aes, BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(ecb), sizeof ecb, 0))) return false;
  if (!Ok(c.openAlgorithm(&c.hmac, BCRYPT_SHA1_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG))) return false;
  return Ok(c.openAlgorithm(&c.rng, BCRYPT_RNG_ALGORITHM, nullptr, 0));
}

// Null when the system has no usable CNG.
const Cng* TheCng() {
  static Cng cng;
  static bool loaded = false;
  static std::once_flag once;
  std::call_once(once, [] { loaded = LoadCng(cng); });
  return loaded ? &cng : nullptr;
}

class CngAes final : public BlockCipher {
 public:
  CngAes(const Cng& cng, BCRYPT_KEY_HANDLE key) : cng_(cng), key_(key) {}
  ~CngAes() override { cng_.destroyKey(key_); }
  bool EncryptBlocks(const unsigned char* in, unsigned char* out, size_t blocks) override {
    constexpr size_t kMaxBlocks = (ULONG_MAX / kAesBlockSize) - 1;
    while (blocks > 0) {
      size_t n = blocks < kMaxBlocks ? blocks : kMaxBlocks;
      ULONG size = static_cast<ULONG>(n * kAesBlockSize), written = 0;
      if (!Ok(cng_.encrypt(key_, const_cast<PUCHAR>(in), size, nullptr, nullptr, 0, out, size, &written, 0)) ||
          written != size)
        return false;
      in += size;
      out += size;
      blocks -= n;
    }
    return true;
  }

 private:
  const Cng& cng_;
  BCRYPT_KEY_HANDLE key_;
};

class CngHmac final : public Hmac {
 public:
  CngHmac(const Cng& cng, BCRYPT_HASH_HANDLE hash) : cng_(cng), hash_(hash) {}
  ~CngHmac() override { cng_.destroyHash(hash_); }
  bool Update(const unsigned char* data, size_t size) override {
    while (size > 0) {
      ULONG n = size < ULONG_MAX ? static_cast<ULONG>(size) : ULONG_MAX;
      if (!Ok(cng_.hashData(hash_, const_cast<PUCHAR>(data), n, 0))) return false;
      data += n;
      size -= n;
    }
    return true;
  }
  bool Final(unsigned char out[kSha1Size]) override { return Ok(cng_.finishHash(hash_, out, kSha1Size, 0)); }

 private:
  const Cng& cng_;
  BCRYPT_HASH_HANDLE hash_;
};

}  // namespace

std::unique_ptr<BlockCipher> MakeAes(const unsigned char* key, size_t keySize) {
  const Cng* cng = TheCng();
  if (!cng || (keySize != 16 && keySize != 24 && keySize != 32)) return nullptr;
  BCRYPT_KEY_HANDLE handle = nullptr;
  // The key object's memory is left to the system (Windows 7 and later).
  if (!Ok(cng->generateKey(cng->aes, &handle, nullptr, 0, const_cast<PUCHAR>(key), static_cast<ULONG>(keySize), 0)))
    return nullptr;
  return std::make_unique<CngAes>(*cng, handle);
}

std::unique_ptr<Hmac> MakeHmacSha1(const unsigned char* key, size_t keySize) {
  const Cng* cng = TheCng();
  if (!cng || keySize > ULONG_MAX) return nullptr;
  BCRYPT_HASH_HANDLE handle = nullptr;
  if (!Ok(cng->createHash(cng->hmac, &handle, nullptr, 0, const_cast<PUCHAR>(key), static_cast<ULONG>(keySize), 0)))
    return nullptr;
  return std::make_unique<CngHmac>(*cng, handle);
}

bool Pbkdf2HmacSha1(std::string_view password, const unsigned char* salt, size_t saltSize, uint32_t iterations,
                    unsigned char* out, size_t outSize) {
  const Cng* cng = TheCng();
  if (!cng || password.size() > ULONG_MAX || saltSize > ULONG_MAX || outSize > ULONG_MAX || iterations == 0)
    return false;
  // CNG wants a buffer even for an empty password or salt.
  std::vector<unsigned char> secret(password.begin(), password.end());
  secret.push_back(0);
  std::vector<unsigned char> saltCopy(salt, salt + saltSize);
  saltCopy.push_back(0);
  bool ok = Ok(cng->deriveKeyPbkdf2(cng->hmac, secret.data(), static_cast<ULONG>(password.size()), saltCopy.data(),
                                    static_cast<ULONG>(saltSize), iterations, out, static_cast<ULONG>(outSize), 0));
  SecureZeroMemory(secret.data(), secret.size());
  return ok;
}

bool RandomBytes(unsigned char* out, size_t size) {
  const Cng* cng = TheCng();
  if (!cng) return false;
  while (size > 0) {
    ULONG n = size < ULONG_MAX ? static_cast<ULONG>(size) : ULONG_MAX;
    if (!Ok(cng->genRandom(cng->rng, out, n, 0))) return false;
    out += n;
    size -= n;
  }
  return true;
}

}  // namespace zel::crypto
