#pragma once
// Moving a database of the older form (a passphrase verifier, and a data key derived from the
// passphrase over its salt at 1,000 iterations) to a random data key held only wrapped under
// the passphrase (encryption/data_key_wrap.hpp). It runs at the first entry of the passphrase
// (an unlock, or with the app lock off the passphrase asked once at start; a passphrase change or
// a reset with a recovery code writes the new form anyway), and commits whole or not at all.
#include <string_view>

#include "encryption/crypto.hpp"
#include "encryption/session.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::encryption {

// Whether the session holds a verifier of the older form.
bool holds_older_form(const Session &session);

// Moves the database: `old_key` is the key the passphrase derived, which the values are under.
// On failure nothing has changed (the next entry of the passphrase tries again).
Status move_to_wrapped_key(sqlite::Connection &conn, Session &session, std::string_view passphrase,
                           const DataKey &old_key);

} // namespace vellacorde::encryption
