#pragma once
// What a full backup carries so that another installation (another data key, another
// passphrase) can read its protected values: the `encryption` member.
//
// Written form: the data key wrapped with AES-256-GCM under a key derived from the passphrase
// by PBKDF2-HMAC-SHA-256 with 600,000 iterations over a random salt of its own, as the
// database itself keeps it (encryption/data_key_wrap.hpp):
//   { cipher: "AES-256-GCM", iterations: 600000, kdf: "PBKDF2-HMAC-SHA-256",
//     salt: Base64(16 bytes), wrapped_key: Base64(nonce | encrypted key | tag) }
// The file leaves the machine, so it holds nothing a guess can be tested against more cheaply.
//
// Older form, still read: the salt of an older database's verifier and an HMAC check value of
// its data key,
//   { iterations: 1000, kdf: "PBKDF2-HMAC-SHA-256", key_check, salt }
// from which the key is derived again (1,000 iterations) and recognised.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "encryption/crypto.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace vellacorde::encryption {

inline constexpr std::string_view kBackupKdf = "PBKDF2-HMAC-SHA-256";
inline constexpr std::string_view kBackupCipher = "AES-256-GCM";
// The current recommendation for PBKDF2-HMAC-SHA-256.
inline constexpr unsigned kWrapIterations = 600'000;
inline constexpr std::size_t kWrapSaltBytes = 16;
// What a reader accepts: enough to be slow, not so many that a hostile file stalls the import.
inline constexpr unsigned kMinWrapIterations = 100'000;
inline constexpr unsigned kMaxWrapIterations = 10'000'000;
inline constexpr std::size_t kMinBackupSaltBytes = 16;
inline constexpr std::size_t kMaxBackupSaltBytes = 64;

inline constexpr const char *kDamagedKeyInfo =
    "This backup's key information is damaged; nothing was imported";

// The data key wrapped under the passphrase (Base64 texts as written).
struct WrappedDataKey {
  std::string salt;
  unsigned iterations = kWrapIterations;
  std::string wrapped;
  bool operator==(const WrappedDataKey &) const = default;
};

// An older file's member: the salt the key was derived over and its check value.
struct KeyCheck {
  std::string salt;
  std::string key_check;
};

using BackupKeyInfo = std::variant<WrappedDataKey, KeyCheck>;

// Wraps `key` under `passphrase` with a fresh salt (the slow derivation: run it before any
// lock is taken where the caller can).
Result<WrappedDataKey> wrap_data_key(const DataKey &key, std::string_view passphrase);
// The key `wrapped` holds, when `passphrase` is the one it was wrapped under; nullopt for any
// other (the GCM tag tells them apart).
std::optional<DataKey> unwrap_data_key(const WrappedDataKey &wrapped, std::string_view passphrase);

// The member as the export writes it.
Json backup_key_member(const WrappedDataKey &wrapped);
// A present `encryption` member, in either form, its parameters within bounds; fails with
// kDamagedKeyInfo for anything else (a damaged member is never taken for a file without one).
Result<BackupKeyInfo> read_backup_key_member(const Json &member);
// The written form only (the settings' copy): nullopt for anything else.
std::optional<WrappedDataKey> read_wrapped_key(const Json &member);

// Older files: whether `key` is the one `check` describes (compared in constant time), and the
// key `passphrase` gives over its salt when it is that one.
bool key_matches(const KeyCheck &check, const DataKey &key);
std::optional<DataKey> key_from_passphrase(const KeyCheck &check, std::string_view passphrase);

} // namespace vellacorde::encryption
