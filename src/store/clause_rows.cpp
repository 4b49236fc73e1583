/*
 * Reads clause templates and reads or updates the configuration text stored for each trust. The
 * two overloads of read_clause_config share one query: one prepares it per call, the other reuses
 * a statement from clause_config_reader for many trusts.
 */
#include "store/clause_rows.hpp"

#include "store/record_columns.hpp"
#include "store/records.hpp"

namespace vellacorde::store {
namespace {

// Both ways of reading a configuration prepare this text and bind the trust id as ?1, so a change
// to its columns or parameter affects both.
constexpr const char *kReadClauseConfig =
    "SELECT clauses FROM trust_clause_configs WHERE trust_id = ?1";

Result<std::string> read_text(sqlite::Statement &statement) {
  return sqlite::query_one(statement, [](sqlite::Statement &s) { return s.text(0); });
}

} // namespace

Result<std::vector<ClauseTemplate>> read_clause_templates(sqlite::Connection &conn) {
  // rowid order is the order in which the templates were added.
  static const std::string sql = select_sql<ClauseTemplate>(" ORDER BY rowid");
  ASSIGN_OR_RETURN(auto statement, conn.prepare(sql));
  return read_rows<ClauseTemplate>(statement);
}

Result<std::string> read_clause_config(sqlite::Connection &conn, const std::string &trust_id) {
  ASSIGN_OR_RETURN(auto statement, conn.prepare(kReadClauseConfig));
  statement.bind(1, trust_id);
  return read_text(statement);
}

Result<std::int64_t> update_clause_config(sqlite::Connection &conn, const std::string &trust_id,
                                          const std::string &clauses) {
  ASSIGN_OR_RETURN(auto update,
                   conn.prepare("UPDATE trust_clause_configs SET clauses = ? WHERE trust_id = ?"));
  update.bind_all(clauses, trust_id);
  return update.run();
}

Result<sqlite::Statement> clause_config_reader(sqlite::Connection &conn) {
  return conn.prepare(kReadClauseConfig);
}

Result<std::string> read_clause_config(sqlite::Statement &reader, const std::string &trust_id) {
  reader.reset();
  reader.bind(1, trust_id);
  auto text = read_text(reader);
  // The text is already held in its own string, so the statement can be reset. This happens after
  // a failed read too, so no unfinished query stays open on the connection between calls.
  reader.reset();
  return text;
}

} // namespace vellacorde::store
