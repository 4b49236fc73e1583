#pragma once
// A trust's trust_settings text, written on its own (the trust's stamp is left as it is). Runs on
// a connection whose lock the caller holds.
#include <string>

#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// Replaces the settings text of trust `trust_id`.
Status update_trust_settings(sqlite::Connection &conn, const std::string &trust_id,
                             const std::string &settings);

} // namespace vellacorde::store
