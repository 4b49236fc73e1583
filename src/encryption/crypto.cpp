/*
 * Wraps OpenSSL for the program's keys, digests and sealed values. random_bytes supplies raw key
 * material and nonces, pbkdf2_sha256 turns a passphrase into a DataKey, and aes_gcm_seal and
 * aes_gcm_open use such a key to write and read one self-contained string. Failures come back as
 * an error, an empty optional or, from sha256_hex, an empty string.
 */
#include "encryption/crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

#include "support/base64.hpp"
#include "support/hex.hpp"

namespace vellacorde::encryption {
namespace {

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Fetched once: an implicit fetch on every value costs more than the cipher itself.
const EVP_CIPHER *aes_256_gcm() {
  // A failed fetch is remembered too: the pointer stays null for the life of the process, and
  // sealing and opening then return nullopt.
  static EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  return cipher;
}

auto *as_bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char *>(text.data());
}

} // namespace

void wipe(std::string &secret) {
  // clear() alone would leave the characters in the buffer.
  if (!secret.empty())
    OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

DataKey::~DataKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }

bool DataKey::operator==(const DataKey &other) const {
  return CRYPTO_memcmp(bytes.data(), other.bytes.data(), bytes.size()) == 0;
}

std::string DataKey::to_hex() const {
  return hex::encode(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

std::optional<DataKey> DataKey::from_hex(std::string_view text) {
  auto decoded = hex::decode(text);
  if (!decoded)
    return std::nullopt;
  // Stays empty unless the digits gave exactly 32 bytes: 62 digits decode to 31 and are refused.
  // The decoded bytes are wiped either way.
  std::optional<DataKey> key;
  if (decoded->size() == kKeyBytes) {
    key.emplace();
    std::copy(decoded->begin(), decoded->end(), key->bytes.begin());
  }
  wipe(*decoded);
  return key;
}

Result<std::string> random_bytes(std::size_t count) {
  std::string out(count, '\0');
  if (count > 0 &&
      RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), static_cast<int>(count)) != 1) {
    return fail("The secure random generator failed");
  }
  return out;
}

// `salt` is raw bytes, so a Base64 salt must be decoded first. On failure the key's destructor
// wipes whatever was written to it.
Result<DataKey> pbkdf2_sha256(std::string_view passphrase, std::string_view salt,
                              unsigned iterations) {
  DataKey key;
  if (PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()), as_bytes(salt),
                        static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                        static_cast<int>(key.bytes.size()), key.bytes.data()) != 1) {
    return fail("Key derivation failed");
  }
  return key;
}

std::string sha256_hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // An empty result means the digest failed; empty data still has a digest of 64 digits.
  if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    return {};
  return hex::encode(std::string_view(reinterpret_cast<const char *>(digest), length));
}

std::string key_check_value(const DataKey &key, std::string_view label) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.bytes.data(), static_cast<int>(key.bytes.size()),
       reinterpret_cast<const unsigned char *>(label.data()), label.size(), mac, &length);
  return base64::encode(std::string_view(reinterpret_cast<const char *>(mac), length));
}

std::optional<std::string> aes_gcm_seal(const DataKey &key, std::string_view nonce,
                                        std::string_view plain) {
  // A nonce must not repeat under one key, since GCM then loses both secrecy and authentication;
  // here its length alone is checked.
  if (nonce.size() != kNonceBytes || aes_256_gcm() == nullptr)
    return std::nullopt;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_EncryptInit_ex2(ctx.get(), aes_256_gcm(), key.bytes.data(), as_bytes(nonce),
                                  nullptr) != 1) {
    return std::nullopt;
  }
  // GCM keeps the length of the text: 5 bytes of plain text give 12 + 5 + 16 = 33, with the
  // ciphertext at offset 12 and the tag at 17.
  std::string out(kNonceBytes + plain.size() + kTagBytes, '\0');
  std::copy(nonce.begin(), nonce.end(), out.begin());
  auto *cursor = reinterpret_cast<unsigned char *>(out.data()) + kNonceBytes;
  int written = 0;
  // Empty text has nothing to feed in; the final step still makes its tag, and the result is 28
  // bytes.
  if (!plain.empty() && EVP_EncryptUpdate(ctx.get(), cursor, &written, as_bytes(plain),
                                          static_cast<int>(plain.size())) != 1) {
    return std::nullopt;
  }
  int tail = 0;
  // Finishing computes the tag, so it must come before the tag is read. It adds no bytes in GCM.
  if (EVP_EncryptFinal_ex(ctx.get(), cursor + written, &tail) != 1)
    return std::nullopt;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                          cursor + plain.size()) != 1) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> aes_gcm_open(const DataKey &key, std::string_view sealed) {
  if (sealed.size() < kNonceBytes + kTagBytes || aes_256_gcm() == nullptr)
    return std::nullopt;
  const auto nonce = sealed.substr(0, kNonceBytes);
  const auto body = sealed.substr(kNonceBytes, sealed.size() - kNonceBytes - kTagBytes);
  std::string tag(sealed.substr(sealed.size() - kTagBytes));
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_DecryptInit_ex2(ctx.get(), aes_256_gcm(), key.bytes.data(), as_bytes(nonce),
                                  nullptr) != 1) {
    return std::nullopt;
  }
  std::string plain(body.size(), '\0');
  auto *cursor = reinterpret_cast<unsigned char *>(plain.data());
  int written = 0;
  // The text decrypted here is not yet authenticated, so each failure from here on wipes it before
  // returning.
  if (!body.empty() && EVP_DecryptUpdate(ctx.get(), cursor, &written, as_bytes(body),
                                         static_cast<int>(body.size())) != 1) {
    wipe(plain);
    return std::nullopt;
  }
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes),
                          tag.data()) != 1) {
    wipe(plain);
    return std::nullopt;
  }
  int tail = 0;
  // The tag set just above is compared here; a wrong key or a changed byte ends in nullopt.
  if (EVP_DecryptFinal_ex(ctx.get(), cursor + written, &tail) != 1) {
    wipe(plain);
    return std::nullopt;
  }
  return plain;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
  // The length test comes first because CRYPTO_memcmp reads a.size() bytes from both sides.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace vellacorde::encryption
