#pragma once
// The cryptographic primitives of data protection, over OpenSSL 3: PBKDF2-HMAC-SHA-256,
// SHA-256, AES-256-GCM and the secure random generator. Secrets are wiped when dropped.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace vellacorde::encryption {

inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kNonceBytes = 12;
inline constexpr std::size_t kTagBytes = 16;

// Overwrites a text that held a secret before it is freed.
void wipe(std::string &secret);

// A 32-byte AES-256 key; its bytes are wiped when it goes away.
struct DataKey {
  std::array<unsigned char, kKeyBytes> bytes{};
  DataKey() = default;
  DataKey(const DataKey &) = default;
  DataKey &operator=(const DataKey &) = default;
  ~DataKey();
  bool operator==(const DataKey &other) const;
  // 64 lower-case hexadecimal digits.
  std::string to_hex() const;
  // Either case; exactly 64 digits, otherwise nullopt.
  static std::optional<DataKey> from_hex(std::string_view text);
};

// Random bytes from RAND_bytes; a generator failure is an error, never a weak value.
Result<std::string> random_bytes(std::size_t count);

// PBKDF2-HMAC-SHA-256 with 32 bytes of output.
Result<DataKey> pbkdf2_sha256(std::string_view passphrase, std::string_view salt,
                              unsigned iterations);

// SHA-256 as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view data);

// Base64 of HMAC-SHA-256 under `key` of the fixed text `label`: a value that recognises the key
// and tells nothing about it, nor about any passphrase.
std::string key_check_value(const DataKey &key, std::string_view label);

// nonce | ciphertext | tag, without associated data; nullopt when the cipher fails.
std::optional<std::string> aes_gcm_seal(const DataKey &key, std::string_view nonce,
                                        std::string_view plain);
// Opens nonce | ciphertext | tag; nullopt on a short input or a failed authentication.
std::optional<std::string> aes_gcm_open(const DataKey &key, std::string_view sealed);

// True when both texts have the same length and bytes, compared in constant time.
bool constant_time_equal(std::string_view a, std::string_view b);

} // namespace vellacorde::encryption
