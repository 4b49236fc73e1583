#pragma once
// The persisted copy of the data key in the credential store, which lets the application open
// protected data while the app lock is switched off. Older databases kept it in `settings`
// under db_encryption_key; the first read moves it into the store.
#include <optional>
#include <string>
#include <string_view>

#include "encryption/crypto.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::encryption {

// Never fails: an unreadable store or settings row counts as absent.
std::optional<std::string> load_persisted_db_key(sqlite::Connection &conn);
// Whether `key` opens the stored data: the first few stored protected values that count as
// encrypted are trial-decrypted, and one that opens is enough. True when nothing encrypted is
// stored (there is nothing the key could be wrong for); false when the data cannot be read.
bool key_opens_stored_data(sqlite::Connection &conn, const DataKey &key);

// The persisted data key, only when it opens the stored data. A key that opens none of it (a
// database file put back from elsewhere, a keyring item of another database) is not returned,
// so that nothing new is written under it; `refused` tells that case from "no key persisted".
std::optional<DataKey> load_verified_persisted_key(sqlite::Connection &conn, bool *refused);

// Writes the store item (the key in hexadecimal, as the store has always held it; the store's
// error text on failure, nothing else changed), then removes any legacy settings row.
Status save_persisted_db_key(sqlite::Connection &conn, const DataKey &key);

} // namespace vellacorde::encryption
