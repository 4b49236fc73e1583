/*
 * Reads and changes amendments and their two child tables, amendment_clauses and
 * amendment_signatures, on the caller's connection. Reads of whole records build their SELECT from
 * the record type's column list and decode with read_row for the same type, so both sides follow
 * one column order. A failed prepare is returned at once by every function here. After that the
 * reads differ: some pass a bad row's error on, while read_leniently and
 * read_included_amendment_clauses leave the row out. Nothing here begins or commits a transaction,
 * so functions that run several statements rely on the caller for that.
 */
#include "store/amendment_rows.hpp"

#include "store/record_columns.hpp"
#include "store/statements.hpp"

namespace vellacorde::store {
namespace {

// Statements of the rows of one amendment: rowid order is the order in which they were added.
template <class R> const std::string &by_amendment_sql() {
  // A static inside a function template exists once per R, so the clause query and the signature
  // query are each built on first use and then reused.
  static const std::string sql = select_sql<R>(" WHERE amendment_id = ?1 ORDER BY rowid");
  return sql;
}

// The detail's lists leave unreadable rows out and end quietly where stepping fails.
template <class R> std::vector<R> read_leniently(sqlite::Statement &statement) {
  std::vector<R> rows;
  while (true) {
    // The step gives a result holding a bool: an error makes !more true, the end of the rows makes
    // !*more true. Both leave the loop, so the caller cannot tell a list cut short from a complete
    // one.
    auto more = statement.step();
    if (!more || !*more)
      break;
    // A row that does not decode is passed over and stepping goes on: if the second of three rows
    // is unreadable, the result holds the first and the third.
    if (auto row = read_row<R>(statement))
      rows.push_back(std::move(*row));
  }
  return rows;
}

} // namespace

Result<std::vector<Amendment>> read_amendments(sqlite::Connection &conn,
                                               const std::string &trust_id) {
  // The rowid makes the order definite when times are equal: rows 4 and 7 with the same created_at
  // come out as 7, then 4.
  static const std::string sql =
      select_sql<Amendment>(" WHERE trust_id = ?1 ORDER BY created_at DESC, rowid DESC");
  ASSIGN_OR_RETURN(auto statement, conn.prepare(sql));
  statement.bind(1, trust_id);
  return read_rows<Amendment>(statement);
}

Result<std::int32_t> count_amendments(sqlite::Connection &conn, const std::string &trust_id) {
  ASSIGN_OR_RETURN(auto statement,
                   conn.prepare("SELECT COUNT(*) FROM amendments WHERE trust_id = ?"));
  statement.bind(1, trust_id);
  // COUNT(*) yields one row even when nothing matches, so an unknown trust gives 0 and not the
  // error for a missing row.
  return sqlite::query_one(statement, [](sqlite::Statement &s) { return s.int32(0); });
}

Result<Amendment> read_amendment(sqlite::Connection &conn, const std::string &amendment_id) {
  static const std::string sql = select_sql<Amendment>(" WHERE id = ?1");
  ASSIGN_OR_RETURN(auto statement, conn.prepare(sql));
  statement.bind(1, amendment_id);
  return sqlite::query_one(statement, read_row<Amendment>);
}

Result<AmendmentParts> read_amendment_parts(sqlite::Connection &conn,
                                            const std::string &amendment_id) {
  ASSIGN_OR_RETURN(auto clauses, conn.prepare(by_amendment_sql<AmendmentClause>()));
  // An id that matches nothing is no error here, unlike in read_amendment: both queries yield no
  // rows and both lists come back empty.
  clauses.bind(1, amendment_id);
  ASSIGN_OR_RETURN(auto signatures, conn.prepare(by_amendment_sql<AmendmentSignature>()));
  signatures.bind(1, amendment_id);

  AmendmentParts parts;
  parts.clauses = read_leniently<AmendmentClause>(clauses);
  parts.signatures = read_leniently<AmendmentSignature>(signatures);
  return parts;
}

Status update_amendment_status(sqlite::Connection &conn, const std::string &amendment_id,
                               const std::string &status, const std::string &time) {
  ASSIGN_OR_RETURN(auto statement,
                   conn.prepare("UPDATE amendments SET status = ?, updated_at = ? WHERE id = ?"));
  // The values go to the placeholders in order, so they must stay in the sequence status,
  // updated_at, id. The number of changed rows is dropped, which means an unknown id also ends in
  // success.
  statement.bind_all(status, time, amendment_id);
  RETURN_IF_ERROR(statement.run());
  return {};
}

Status delete_amendment_rows(sqlite::Connection &conn, const std::string &amendment_id) {
  // The child rows go first, so neither table still names the amendment when its own row is
  // deleted. Each statement takes the amendment id as its single parameter, which lets one loop
  // run all three. If the third fails, the first two have already run, and only the caller's
  // rollback brings their rows back.
  for (auto sql : {"DELETE FROM amendment_clauses WHERE amendment_id = ?",
                   "DELETE FROM amendment_signatures WHERE amendment_id = ?",
                   "DELETE FROM amendments WHERE id = ?"}) {
    RETURN_IF_ERROR(run_statement(conn, sql, amendment_id));
  }
  return {};
}

Result<std::vector<std::pair<AmendmentClause, std::string>>>
read_trust_amendment_clauses(sqlite::Connection &conn, const std::string &trust_id) {
  // Equal times fall back to insertion order, the same way the amendment list does.
  static const std::string sql =
      "SELECT " + select_list<AmendmentClause>("ac.") +
      ", a.name as amendment_name "
      "FROM amendment_clauses ac JOIN amendments a ON a.id = ac.amendment_id "
      "WHERE a.trust_id = ? "
      "ORDER BY a.created_at DESC, a.rowid DESC, ac.created_at ASC, ac.rowid ASC";
  // The clause columns carry the ac. prefix because both tables have an id and a created_at, which
  // would be ambiguous without it. The inner join leaves out a clause whose amendment row does not
  // exist.
  ASSIGN_OR_RETURN(auto statement, conn.prepare(sql));
  statement.bind(1, trust_id);
  // The amendment's name follows the clause's columns.
  constexpr int kNameColumn = column_count<AmendmentClause>();
  return sqlite::read_all(
      statement,
      [](const sqlite::Statement &row) -> Result<std::pair<AmendmentClause, std::string>> {
        ASSIGN_OR_RETURN(auto clause, read_row<AmendmentClause>(row));
        ASSIGN_OR_RETURN(auto amendment_name, row.text(kNameColumn));
        return std::pair(std::move(clause), std::move(amendment_name));
      });
}

Status update_clause_inclusion(sqlite::Connection &conn, const std::string &clause_id,
                               bool included) {
  ASSIGN_OR_RETURN(
      auto statement,
      conn.prepare("UPDATE amendment_clauses SET is_included_in_terms = ? WHERE id = ?"));
  // The flag is stored as 1 or 0, and read_included_amendment_clauses selects on = 1, so a NULL or
  // any other number counts as not included.
  statement.bind_all(static_cast<std::int64_t>(included ? 1 : 0), clause_id);
  RETURN_IF_ERROR(statement.run());
  return {};
}

Result<ClauseSource> read_clause_source(sqlite::Connection &conn, const std::string &clause_id) {
  // COALESCE replaces only a NULL name; an empty name comes back as it is. The new text has no
  // such fallback.
  ASSIGN_OR_RETURN(auto source,
                   conn.prepare("SELECT ac.new_text, COALESCE(a.name, 'Amendment Clause') "
                                "FROM amendment_clauses ac JOIN amendments a ON a.id = "
                                "ac.amendment_id WHERE ac.id = ?"));
  source.bind(1, clause_id);
  return sqlite::query_one(source, [](sqlite::Statement &row) -> Result<ClauseSource> {
    ASSIGN_OR_RETURN(auto wording, row.text(0));
    ASSIGN_OR_RETURN(auto name, row.text(1));
    return ClauseSource{std::move(wording), std::move(name)};
  });
}

Result<std::vector<std::pair<std::string, std::string>>>
read_included_amendment_clauses(sqlite::Connection &conn, const std::string &trust_id) {
  // Unlike in read_clause_source, a NULL amendment name gets no replacement here and reaches the
  // text check in the loop as it is.
  ASSIGN_OR_RETURN(auto statement,
                   conn.prepare("SELECT a.name, c.new_text FROM amendment_clauses c "
                                "JOIN amendments a ON c.amendment_id = a.id "
                                "WHERE a.trust_id = ? AND c.is_included_in_terms = 1 "
                                // Insertion order breaks ties, as the amendment listings do.
                                "ORDER BY a.created_at DESC, a.rowid DESC, c.created_at ASC, "
                                "c.rowid ASC"));
  statement.bind(1, trust_id);
  std::vector<std::pair<std::string, std::string>> clauses;
  while (true) {
    // Stepping by hand keeps two failures apart: a step error returns from the function and
    // discards the clauses gathered so far, while an unreadable row below is merely skipped.
    ASSIGN_OR_RETURN(auto row, statement.step());
    if (!row)
      break;
    // A clause that cannot be read as two texts (no new text) drops only itself.
    auto name = statement.text(0);
    auto new_text = statement.text(1);
    if (!name || !new_text)
      continue;
    clauses.emplace_back(std::move(*name), std::move(*new_text));
  }
  return clauses;
}

} // namespace vellacorde::store
