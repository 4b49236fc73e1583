/*
 * Reads and writes single columns of a trust by its id. The two setters also move updated_at, in
 * the same statement as the value, so neither changes without the other. Most reads pass their
 * errors on; find_trust_state gives nullopt instead.
 */
#include "store/trust_terms_rows.hpp"

#include "store/statements.hpp"

namespace vellacorde::store {

Result<bool> trust_exists(sqlite::Connection &conn, const std::string &trust_id) {
  ASSIGN_OR_RETURN(auto query, conn.prepare("SELECT 1 FROM trusts WHERE id = ?1"));
  query.bind(1, trust_id);
  // The step's own answer is the result: true when a row was found, false when the id is unknown.
  return query.step();
}

Result<std::int32_t> read_auto_regenerate(sqlite::Connection &conn, const std::string &trust_id) {
  // COALESCE replaces a NULL only in a row that exists, so an unknown trust still gives no row and
  // not the default 1.
  ASSIGN_OR_RETURN(auto statement,
                   conn.prepare("SELECT COALESCE(auto_regenerate, 1) FROM trusts WHERE id = ?"));
  statement.bind(1, trust_id);
  return sqlite::query_one(statement, [](sqlite::Statement &s) { return s.int32(0); });
}

Status set_trust_terms(sqlite::Connection &conn, const std::string &trust_id,
                       const std::string &terms, const std::string &time) {
  return run_statement(conn, "UPDATE trusts SET terms = ?1, updated_at = ?2 WHERE id = ?3", terms,
                       time, trust_id);
}

Status set_terms_notarized(sqlite::Connection &conn, const std::string &trust_id, bool notarized,
                           const std::string &time) {
  // The flag is widened to a 64-bit integer so that it is bound as a number, 1 or 0.
  return run_statement(conn,
                       "UPDATE trusts SET terms_notarized = ?1, updated_at = ?2 WHERE id = ?3",
                       std::int64_t{notarized ? 1 : 0}, time, trust_id);
}

std::optional<std::string> find_trust_state(sqlite::Connection &conn, const std::string &trust_id) {
  auto statement = conn.prepare("SELECT state FROM trusts WHERE id = ?");
  if (!statement)
    return std::nullopt;
  statement->bind(1, trust_id);
  auto state =
      sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.optional_text(0); });
  // A failed read and a missing row give nullopt here; a NULL state is already an empty optional
  // inside the result.
  return state ? *state : std::nullopt;
}

} // namespace vellacorde::store
