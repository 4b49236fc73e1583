#pragma once
// The rows of recovery_codes: the hashes of the issued codes and whether each was used. All of
// them run on a connection whose lock the caller holds.
#include <cstdint>
#include <string>
#include <vector>

#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// Removes every stored code, used or not.
Status delete_recovery_codes(sqlite::Connection &conn);

// Stores one unused code per hash, in order; the first refused insert ends it.
Status insert_recovery_code_hashes(sqlite::Connection &conn,
                                   const std::vector<std::string> &hashes);

// How many unused codes have `hash`.
Result<std::int32_t> count_unused_recovery_codes(sqlite::Connection &conn, const std::string &hash);

// Marks the unused codes with `hash` used; the number of codes it marked.
Result<std::int64_t> consume_recovery_code(sqlite::Connection &conn, const std::string &hash);

} // namespace vellacorde::store
