#pragma once
// Listing, reading, creating, updating and deleting trusts.
#include <optional>
#include <string>
#include <vector>

#include "commands/records.hpp"
#include "db/database.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::commands {

// Reads one trust row on a connection whose lock the caller holds; an unknown id gives
// "Query returned no rows". Never locks, never writes.
Result<Trust> get_trust_internal(sqlite::Connection &conn, const std::string &id);

Result<std::vector<Trust>> get_trusts(db::Database &db);
Result<Trust> get_trust(db::Database &db, const std::string &id);
Result<Trust> create_trust(db::Database &db, const std::string &name, const std::string &trust_type,
                           const std::optional<std::string> &state,
                           const std::optional<std::string> &effective_date);

struct TrustChanges {
  std::optional<std::string> name;
  std::optional<std::string> trust_type;
  std::optional<std::string> state;
  std::optional<std::string> effective_date;
  std::optional<bool> is_draft;
};
Result<Trust> update_trust(db::Database &db, const std::string &id, const TrustChanges &changes);

// Removes the trust and every row that depends on it in one transaction.
Status delete_trust(db::Database &db, const std::string &id);

} // namespace vellacorde::commands
