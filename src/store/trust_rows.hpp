#pragma once
// The rows of the trusts table: reading trusts, storing a new one, changing one field at a time,
// the stamp every record change leaves, and removing a trust with everything that depends on it.
// All of them run on a connection whose lock the caller holds.
#include <string>
#include <vector>

#include "store/records.hpp"
#include "store/statements.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// One trust; an unknown id gives "Query returned no rows".
Result<Trust> read_trust(sqlite::Connection &conn, const std::string &id);

// A trust's name alone; an unknown id gives "Query returned no rows".
Result<std::string> read_trust_name(sqlite::Connection &conn, const std::string &id);

// Every trust, most recently updated first; the first row that cannot be read fails the list.
Result<std::vector<Trust>> read_all_trusts(sqlite::Connection &conn);

// Stores `trust` as a new row.
Status insert_trust(sqlite::Connection &conn, const Trust &trust);

// Stores a trust's clause configuration text.
Status insert_clause_config(sqlite::Connection &conn, const std::string &trust_id,
                            const std::string &clauses);

// The trust fields a trust update changes, one statement each.
enum class TrustField { name, type, state, effective_date, is_draft };

// Sets one field and the trust's `updated_at` to `time`. A new effective date also becomes the
// established date when the trust has none yet.
Status update_trust_field(sqlite::Connection &conn, const std::string &id, TrustField field,
                          const Value &value, const std::string &time);

// Sets the trust's `updated_at` to `time`.
Status stamp_trust(sqlite::Connection &conn, const std::string &trust_id, const std::string &time);

// Deletes the trust and every row that depends on it; the caller holds the transaction.
Status delete_trust_rows(sqlite::Connection &conn, const std::string &id);

} // namespace vellacorde::store
