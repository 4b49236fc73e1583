/*
 * Runs the SQL for the working copies of a trust's clauses: a probe for their table, then
 * counting, reading, saving and clearing rows. The probe and the count share one helper that reads
 * a single integer, while both writes go through run_statement. Apart from the probe, the
 * statements need trust_clause_configs_temp to exist, so where that is not certain,
 * working_copy_table_exists has to be asked first.
 */
#include "store/clause_working_copy_rows.hpp"

#include <optional>
#include <string_view>

#include "store/statements.hpp"

namespace vellacorde::store {
namespace {

// The parameter is bound only when given, since the probe's SQL has no placeholder to take one.
Result<std::int32_t> read_count(sqlite::Connection &conn, std::string_view sql,
                                const std::optional<std::string> &parameter) {
  ASSIGN_OR_RETURN(auto statement, conn.prepare(sql));
  if (parameter)
    statement.bind(1, *parameter);
  return sqlite::query_one(statement, [](sqlite::Statement &s) { return s.int32(0); });
}

} // namespace

Result<bool> working_copy_table_exists(sqlite::Connection &conn) {
  ASSIGN_OR_RETURN(auto tables,
                   read_count(conn,
                              "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND "
                              "name='trust_clause_configs_temp'",
                              std::nullopt));
  return tables != 0;
}

Result<std::int32_t> count_working_copies(sqlite::Connection &conn, const std::string &trust_id) {
  return read_count(conn, "SELECT COUNT(*) FROM trust_clause_configs_temp WHERE trust_id = ?",
                    trust_id);
}

Result<std::string> read_newest_working_copy(sqlite::Connection &conn,
                                             const std::string &trust_id) {
  ASSIGN_OR_RETURN(auto statement,
                   conn.prepare("SELECT clauses FROM trust_clause_configs_temp WHERE trust_id = ? "
                                "ORDER BY created_at DESC, rowid DESC LIMIT 1"));
  statement.bind(1, trust_id);
  return sqlite::query_one(statement, [](sqlite::Statement &s) { return s.text(0); });
}

// OR REPLACE removes a stored row that clashes on a unique key before the new one goes in, so such
// a save is not refused as a duplicate.
Status insert_working_copy(sqlite::Connection &conn, const std::string &id,
                           const std::string &trust_id, const std::string &clauses,
                           const std::string &created_at) {
  return run_statement(conn,
                       "INSERT OR REPLACE INTO trust_clause_configs_temp (id, trust_id, clauses, "
                       "created_at) VALUES (?, ?, ?, ?)",
                       id, trust_id, clauses, created_at);
}

// A trust without copies matches no row, which SQLite does not treat as an error.
Status delete_working_copies(sqlite::Connection &conn, const std::string &trust_id) {
  return run_statement(conn, "DELETE FROM trust_clause_configs_temp WHERE trust_id = ?", trust_id);
}

} // namespace vellacorde::store
