#pragma once
// The persisted copy of the data key in the credential store, which lets the application open
// protected data while the app lock is switched off. Older databases kept it in `settings`
// under db_encryption_key; the first read moves it into the store.
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::encryption {

// Never fails: an unreadable store or settings row counts as absent.
std::optional<std::string> load_persisted_db_key(sqlite::Connection &conn);
// Writes the store item (the store's error text on failure, nothing else changed), then
// removes any legacy settings row.
Status save_persisted_db_key(sqlite::Connection &conn, std::string_view key_hex);

} // namespace vellacorde::encryption
