#pragma once
// The data key as the database keeps it: random, and stored only wrapped under the passphrase
// (AES-256-GCM under a key from PBKDF2-HMAC-SHA-256, 600,000 iterations, over a random salt of
// its own), in `settings` under "wrapped_data_key":
//   { encryption: <the wrap, in the backup member's form>, key_check: Base64(HMAC-SHA-256) }
// The wrap's GCM tag is the passphrase check: no cheaper verifier is stored, so no file of the
// data folder lets a guess be tested for less than the 600,000 iterations. The key check is an
// HMAC under the data key itself; the key is random, so it tells whether a key (the keyring's
// copy) is this data's key without telling anything about the passphrase.
//
// Databases of the older form hold a passphrase verifier instead, in "passphrase_hash":
// Base64(32-byte salt) ":" Base64(PBKDF2-HMAC-SHA-256, 100,000 iterations), with the data key
// derived over the same salt at 1,000 iterations. They move to this form at the first entry of
// the passphrase (encryption/key_move.hpp).
#include <optional>
#include <string>
#include <string_view>

#include "encryption/backup_key.hpp"
#include "encryption/crypto.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::encryption {

struct StoredWrap {
  WrappedDataKey wrapped;
  std::string key_check; // empty when it cannot be read
};

// A new data key: 32 bytes from the secure random generator.
Result<DataKey> new_data_key();

// The settings value for `key` wrapped as `wrapped`.
std::string stored_wrap_text(const WrappedDataKey &wrapped, const DataKey &key);
// A settings value of that form; nullopt for anything else.
std::optional<StoredWrap> read_stored_wrap(std::string_view text);
// The stored wrap of this database; nullopt when it has none (or it cannot be read).
std::optional<StoredWrap> stored_wrap(sqlite::Connection &conn);

// Whether a held or stored passphrase check is the older verifier rather than a stored wrap.
bool is_older_verifier(std::string_view check);
// The data key a passphrase check gives for `passphrase`, in either form: unwrapped (one slow
// derivation), or, for the older verifier, verified and derived over its salt. Nullopt for a
// wrong passphrase or a check that cannot be read.
std::optional<DataKey> key_of_passphrase(std::string_view check, std::string_view passphrase);

// Whether `key` is the one `wrap` holds (compared in constant time).
bool key_matches(const StoredWrap &wrap, const DataKey &key);

} // namespace vellacorde::encryption
