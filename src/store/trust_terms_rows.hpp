#pragma once
// The trust columns the terms and clause commands read and write one at a time: whether a trust
// exists, its regeneration flag, its terms text and their notarized mark. All of them run on a
// connection whose lock the caller holds.
#include <cstdint>
#include <string>

#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

Result<bool> trust_exists(sqlite::Connection &conn, const std::string &trust_id);

// The trust's auto_regenerate, 1 when it holds NULL; an unknown trust gives "Query returned no
// rows".
Result<std::int32_t> read_auto_regenerate(sqlite::Connection &conn, const std::string &trust_id);

// Sets the trust's terms text and its `updated_at` to `time`.
Status set_trust_terms(sqlite::Connection &conn, const std::string &trust_id,
                       const std::string &terms, const std::string &time);

// Sets the trust's terms_notarized (1 or 0) and its `updated_at` to `time`.
Status set_terms_notarized(sqlite::Connection &conn, const std::string &trust_id, bool notarized,
                           const std::string &time);

// The trust's state, or nothing when it is NULL or cannot be read at all.
std::optional<std::string> find_trust_state(sqlite::Connection &conn, const std::string &trust_id);

} // namespace vellacorde::store
