#pragma once
// Whether a key is this database's data key, told without the passphrase by the check value
// kept beside the wrapped key (encryption/data_key_wrap.hpp).
#include <optional>

#include "encryption/crypto.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::encryption {

// nullopt for a database that keeps no such check (the older form, or none set up yet).
std::optional<bool> matches_stored_key_check(sqlite::Connection &conn, const DataKey &key);

} // namespace vellacorde::encryption
