// The cryptographic primitives on the host: OpenSSL's libcrypto.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <climits>

#include "zel/zip_crypto.h"

namespace zel::crypto {
namespace {

// Owns an EVP context that MakeAes set up for ECB with padding off, so each update turns whole
// blocks straight into output and written must equal len.
class OpenSslAes final : public BlockCipher {
 public:
  explicit OpenSslAes(EVP_CIPHER_CTX* ctx) : ctx_(ctx) {}
  ~OpenSslAes() override { EVP_CIPHER_CTX_free(ctx_); }
  bool EncryptBlocks(const unsigned char* in, unsigned char* out, size_t blocks) override {
    // EVP takes int lengths: large requests go in pieces.
    constexpr size_t kMaxBlocks = (INT_MAX / kAesBlockSize) - 1;
    while (blocks > 0) {
      // n * 16 stays below INT_MAX because kMaxBlocks is one block short of INT_MAX / 16.
      size_t n = blocks < kMaxBlocks ? blocks : kMaxBlocks;
      int len = static_cast<int>(n * kAesBlockSize), written = 0;
      if (EVP_EncryptUpdate(ctx_, out, &written, in, len) != 1 || written != len) return false;
      in += len;
      out += len;
      blocks -= n;
    }
    return true;
  }

 private:
  EVP_CIPHER_CTX* ctx_;
};

// Owns both the fetched MAC and the context made from it; the destructor frees the context before
// the MAC.
class OpenSslHmac final : public Hmac {
 public:
  OpenSslHmac(EVP_MAC* mac, EVP_MAC_CTX* ctx) : mac_(mac), ctx_(ctx) {}
  ~OpenSslHmac() override {
    EVP_MAC_CTX_free(ctx_);
    EVP_MAC_free(mac_);
  }
  bool Update(const unsigned char* data, size_t size) override { return EVP_MAC_update(ctx_, data, size) == 1; }
  bool Final(unsigned char out[kSha1Size]) override {
    size_t written = 0;
    // Fails unless exactly 20 bytes come out.
    return EVP_MAC_final(ctx_, out, &written, kSha1Size) == 1 && written == kSha1Size;
  }

 private:
  EVP_MAC* mac_;
  EVP_MAC_CTX* ctx_;
};

}  // namespace

std::unique_ptr<BlockCipher> MakeAes(const unsigned char* key, size_t keySize) {
  // The key size picks the cipher: 16 gives AES-128-ECB, 24 AES-192, 32 AES-256. Any other size,
  // such as 20, gives null before anything is allocated.
  const EVP_CIPHER* cipher = keySize == 16   ? EVP_aes_128_ecb()
                             : keySize == 24 ? EVP_aes_192_ecb()
                             : keySize == 32 ? EVP_aes_256_ecb()
                                             : nullptr;
  if (!cipher) return nullptr;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return nullptr;
  // On failure no wrapper owns ctx yet, so it is freed here.
  if (EVP_EncryptInit_ex(ctx, cipher, nullptr, key, nullptr) != 1 || EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
    EVP_CIPHER_CTX_free(ctx);
    return nullptr;
  }
  return std::make_unique<OpenSslAes>(ctx);
}

std::unique_ptr<Hmac> MakeHmacSha1(const unsigned char* key, size_t keySize) {
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr);
  if (!mac) return nullptr;
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
  // A writable array, because the parameter constructor takes a non-const char pointer.
  char digest[] = "SHA1";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
  if (!ctx || EVP_MAC_init(ctx, key, keySize, params) != 1) {
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    return nullptr;
  }
  return std::make_unique<OpenSslHmac>(mac, ctx);
}

bool Pbkdf2HmacSha1(std::string_view password, const unsigned char* salt, size_t saltSize, uint32_t iterations,
                    unsigned char* out, size_t outSize) {
  // EVP takes int lengths and counts, so anything larger is refused; zero iterations are also
  // refused.
  if (password.size() > INT_MAX || saltSize > INT_MAX || outSize > INT_MAX || iterations == 0 || iterations > INT_MAX)
    return false;
  return PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(saltSize),
                                static_cast<int>(iterations), static_cast<int>(outSize), out) == 1;
}

bool RandomBytes(unsigned char* out, size_t size) {
  while (size > 0) {
    // Large requests are filled in pieces of at most INT_MAX bytes.
    int n = size < INT_MAX ? static_cast<int>(size) : INT_MAX;
    if (RAND_bytes(out, n) != 1) return false;
    out += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace zel::crypto
