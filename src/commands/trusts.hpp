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

Result<std::vector<Trust>> get_trusts(sqlite::Connection &conn);
Result<Trust> get_trust(sqlite::Connection &conn, const std::string &id);
// The texts a new trust stores, checked as their reader takes them back; run before the
// connection guard is taken, so that a refused text wins and nothing is written.
Status check_new_trust(const std::string &name, const std::string &trust_type,
                       const std::optional<std::string> &state,
                       const std::optional<std::string> &effective_date);
// create_trust expects texts check_new_trust passed.
Result<Trust> create_trust(sqlite::Connection &conn, const std::string &name,
                           const std::string &trust_type, const std::optional<std::string> &state,
                           const std::optional<std::string> &effective_date);

struct TrustChanges {
  std::optional<std::string> name;
  std::optional<std::string> trust_type;
  std::optional<std::string> state;
  std::optional<std::string> effective_date;
  std::optional<bool> is_draft;
};
// As check_new_trust, for the texts among the changes.
Status check_trust_changes(const TrustChanges &changes);
// update_trust expects changes check_trust_changes passed.
Result<Trust> update_trust(sqlite::Connection &conn, const std::string &id,
                           const TrustChanges &changes);

// Removes the trust and every row that depends on it in one transaction.
Status delete_trust(sqlite::Connection &conn, const std::string &id);

} // namespace vellacorde::commands
