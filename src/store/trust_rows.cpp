/*
 * Runs the statements that read, store, change and delete trusts. Whole-record reads take their
 * column list from the record type, and a change to one field goes through update_trust_field,
 * which gets its SQL from update_sql. Deleting walks the ordered list built by
 * delete_trust_statements, which is partly derived from record_tables and for_each_record_list, so
 * a record kind added there is covered without new SQL here.
 */
#include "store/trust_rows.hpp"

#include "store/record_columns.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vellacorde::store {
namespace {

// Dependents first: the connection enforces every foreign key and none cascades. The rows that
// refer to a trust's records go first, then the terms' rows, then the records of every kind in
// the list, then the trust's own rows. Built once from the fixed names of the column tables.
const std::vector<std::string> &delete_trust_statements() {
  // The lambda runs on the first call only; later calls return the same list. Every statement in
  // it uses ?1 alone, for the trust's id, which lets delete_trust_rows run them all in the same
  // way.
  static const std::vector<std::string> statements = [] {
    std::vector<std::string> out;
    // Rows that refer to records, one statement per table that holds them. Links are removed
    // by either end as well as by their own trust id, so a link that reaches into this trust
    // from another one cannot block the delete.
    for (const auto &rows : record_tables()) {
      // Each entry is one condition that ties a row of this table to the trust. A table named as a
      // dependent through columns a and b, with its own trust_id, ends up with "trust_id = ?1 OR a
      // IN (...) OR b IN (...)".
      std::vector<std::string> ways;
      for (const auto &table : record_tables()) {
        for (const auto &dependent : table.deleted_with) {
          if (dependent.table == rows.name)
            ways.push_back(fmt::format("{} IN (SELECT id FROM {} WHERE trust_id = ?1)",
                                       dependent.column, table.name));
        }
      }
      // No record table names this one as a dependent, so nothing has to go early. This test comes
      // before the trust_id condition is added; otherwise tables that merely have a trust_id would
      // be deleted from here too.
      if (ways.empty())
        continue;
      const bool own_trust = std::any_of(rows.columns.begin(), rows.columns.end(),
                                         [](const auto &c) { return c.column == "trust_id"; });
      if (own_trust)
        ways.insert(ways.begin(), "trust_id = ?1");
      out.push_back(fmt::format("DELETE FROM {} WHERE {}", rows.name, fmt::join(ways, " OR ")));
    }
    // Clauses and signatures carry no trust id in these conditions and are found through
    // amendments, so they must go while the amendments still exist. Run later, the subqueries
    // would match nothing.
    for (const char *sql : {
             "DELETE FROM amendment_clauses WHERE amendment_id IN (SELECT id FROM amendments "
             "WHERE trust_id = ?1)",
             "DELETE FROM amendment_signatures WHERE amendment_id IN (SELECT id FROM amendments "
             "WHERE trust_id = ?1)",
             "DELETE FROM amendments WHERE trust_id = ?1",
             "DELETE FROM terms_versions WHERE trust_id = ?1",
             "DELETE FROM trust_clause_configs_temp WHERE trust_id = ?1",
         })
      out.emplace_back(sql);
    // The key of each record list serves as its table name. The rows that refer to these records
    // are already gone by now.
    for_each_record_list([&](const auto &list) {
      out.push_back(fmt::format("DELETE FROM {} WHERE trust_id = ?1", list.key));
    });
    // The trusts row goes last, because rows deleted before it hold its id.
    for (const char *sql : {
             "DELETE FROM trust_clause_configs WHERE trust_id = ?1",
             "DELETE FROM audit_logs WHERE trust_id = ?1",
             "DELETE FROM trusts WHERE id = ?1",
         })
      out.emplace_back(sql);
    return out;
  }();
  return statements;
}

// Each statement numbers its parameters alike: ?1 the new value, ?2 the time, ?3 the trust's id.
// update_trust_field binds by those numbers without looking at the field, so a new case must keep
// them.
std::string_view update_sql(TrustField field) {
  switch (field) {
  case TrustField::name:
    return "UPDATE trusts SET name = ?1, updated_at = ?2 WHERE id = ?3";
  case TrustField::type:
    return "UPDATE trusts SET type = ?1, updated_at = ?2 WHERE id = ?3";
  case TrustField::state:
    return "UPDATE trusts SET state = ?1, updated_at = ?2 WHERE id = ?3";
  case TrustField::effective_date:
    // COALESCE sees the established date as it was before the update: NULL takes the new effective
    // date, while a date already there stays, even when the effective date changes again.
    return "UPDATE trusts SET effective_date = ?1, established_date = COALESCE(established_date, "
           "?1), updated_at = ?2 WHERE id = ?3";
  case TrustField::is_draft:
    return "UPDATE trusts SET is_draft = ?1, updated_at = ?2 WHERE id = ?3";
  }
  // Each enumerator returns above, so only a value outside the enum gets here, and it has no
  // statement.
  return {};
}

} // namespace

Result<Trust> read_trust(sqlite::Connection &conn, const std::string &id) {
  static const std::string sql = select_sql<Trust>(" WHERE id = ?1");
  ASSIGN_OR_RETURN(auto query, conn.prepare(sql));
  query.bind(1, id);
  return sqlite::query_one(query, [](sqlite::Statement &row) { return read_row<Trust>(row); });
}

Result<std::string> read_trust_name(sqlite::Connection &conn, const std::string &id) {
  ASSIGN_OR_RETURN(auto query, conn.prepare("SELECT name FROM trusts WHERE id = ?1"));
  query.bind(1, id);
  return sqlite::query_one(query, [](sqlite::Statement &row) { return row.text(0); });
}

Result<std::vector<Trust>> read_all_trusts(sqlite::Connection &conn) {
  static const std::string sql = select_sql<Trust>(" ORDER BY updated_at DESC");
  ASSIGN_OR_RETURN(auto query, conn.prepare(sql));
  return read_rows<Trust>(query);
}

Status insert_trust(sqlite::Connection &conn, const Trust &trust) {
  return insert_row(conn, trust);
}

Status insert_clause_config(sqlite::Connection &conn, const std::string &trust_id,
                            const std::string &clauses) {
  return insert_row(conn, ClauseConfiguration{trust_id, clauses});
}

Status update_trust_field(sqlite::Connection &conn, const std::string &id, TrustField field,
                          const Value &value, const std::string &time) {
  ASSIGN_OR_RETURN(auto statement, conn.prepare(update_sql(field)));
  // The value is bound by the kind it holds, since is_draft and the text fields share this path.
  bind_value(statement, 1, value);
  statement.bind(2, time);
  statement.bind(3, id);
  RETURN_IF_ERROR(statement.run());
  return {};
}

Status stamp_trust(sqlite::Connection &conn, const std::string &trust_id, const std::string &time) {
  return run_statement(conn, "UPDATE trusts SET updated_at = ?1 WHERE id = ?2", time, trust_id);
}

// The first failing statement ends the loop with the earlier deletions already made, so the caller
// has to roll its transaction back on an error.
Status delete_trust_rows(sqlite::Connection &conn, const std::string &id) {
  for (const auto &sql : delete_trust_statements()) {
    RETURN_IF_ERROR(run_statement(conn, sql, id));
  }
  return {};
}

} // namespace vellacorde::store
