#pragma once
// The rows of trust_clause_configs_temp: unsaved copies of a trust's clause configuration, the
// newest of which a flush moves into place. All of them run on a connection whose lock the
// caller holds.
#include <cstdint>
#include <string>

#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// Whether the database has the working-copy table at all.
Result<bool> working_copy_table_exists(sqlite::Connection &conn);

// How many working copies the trust has.
Result<std::int32_t> count_working_copies(sqlite::Connection &conn, const std::string &trust_id);

// The newest copy's text; equal times fall back to the later save. A trust without one gives
// "Query returned no rows".
Result<std::string> read_newest_working_copy(sqlite::Connection &conn, const std::string &trust_id);

Status insert_working_copy(sqlite::Connection &conn, const std::string &id,
                           const std::string &trust_id, const std::string &clauses,
                           const std::string &created_at);

// Removes every working copy of the trust.
Status delete_working_copies(sqlite::Connection &conn, const std::string &trust_id);

} // namespace vellacorde::store
