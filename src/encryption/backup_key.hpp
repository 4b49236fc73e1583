#pragma once
// What a full backup records about the data key its protected values were written under, so
// that another installation (another salt, another passphrase) can recognise it and derive it
// again from that backup's passphrase: the salt the key was derived over and a key check value.
// Never the key itself: the check value is an HMAC of a fixed text under the key, which tells
// two keys apart and costs a guesser no less than trying a stored value would.
#include <optional>
#include <string>
#include <string_view>

#include "encryption/crypto.hpp"

namespace vellacorde::encryption {

// The key-derivation parameters the backup names; a reader refuses any others.
inline constexpr std::string_view kBackupKdf = "PBKDF2-HMAC-SHA-256";

struct BackupKeyInfo {
  std::string salt;      // Base64, as in the passphrase verifier
  std::string key_check; // Base64 of HMAC-SHA-256(key, fixed text)
};

// Base64 of the key check value of `key`.
std::string key_check_value(const DataKey &key);

// Whether `key` is the one `info` describes (compared in constant time).
bool key_matches(const BackupKeyInfo &info, const DataKey &key);

// The key `passphrase` gives over the backup's salt, when it is the key `info` describes;
// nullopt for another passphrase.
std::optional<DataKey> backup_key_from_passphrase(const BackupKeyInfo &info,
                                                  std::string_view passphrase);

} // namespace vellacorde::encryption
