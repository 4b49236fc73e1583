#include "store/trust_rows.hpp"

#include <array>
#include <string_view>

namespace vellacorde::store {
namespace {

// Dependents first: the connection enforces every foreign key and none cascades. Links are
// removed by either end as well as by their own trust id, so a link that reaches into this trust
// from another one cannot block the delete.
constexpr std::array<std::string_view, 18> kDeleteTrustStatements = {
    "DELETE FROM grantor_versions WHERE grantor_id IN (SELECT id FROM grantors WHERE trust_id = "
    "?1)",
    "DELETE FROM asset_beneficiaries WHERE trust_id = ?1 OR asset_id IN (SELECT id FROM assets "
    "WHERE trust_id = ?1) OR beneficiary_id IN (SELECT id FROM beneficiaries WHERE trust_id = ?1)",
    "DELETE FROM amendment_clauses WHERE amendment_id IN (SELECT id FROM amendments WHERE "
    "trust_id = ?1)",
    "DELETE FROM amendment_signatures WHERE amendment_id IN (SELECT id FROM amendments WHERE "
    "trust_id = ?1)",
    "DELETE FROM amendments WHERE trust_id = ?1",
    "DELETE FROM terms_versions WHERE trust_id = ?1",
    "DELETE FROM trust_clause_configs_temp WHERE trust_id = ?1",
    "DELETE FROM beneficiaries WHERE trust_id = ?1",
    "DELETE FROM trustees WHERE trust_id = ?1",
    "DELETE FROM grantors WHERE trust_id = ?1",
    "DELETE FROM representatives WHERE trust_id = ?1",
    "DELETE FROM trust_protectors WHERE trust_id = ?1",
    "DELETE FROM assets WHERE trust_id = ?1",
    "DELETE FROM documents WHERE trust_id = ?1",
    "DELETE FROM meeting_minutes WHERE trust_id = ?1",
    "DELETE FROM trust_clause_configs WHERE trust_id = ?1",
    "DELETE FROM audit_logs WHERE trust_id = ?1",
    "DELETE FROM trusts WHERE id = ?1",
};

std::string_view update_sql(TrustField field) {
  switch (field) {
  case TrustField::name:
    return "UPDATE trusts SET name = ?1, updated_at = ?2 WHERE id = ?3";
  case TrustField::type:
    return "UPDATE trusts SET type = ?1, updated_at = ?2 WHERE id = ?3";
  case TrustField::state:
    return "UPDATE trusts SET state = ?1, updated_at = ?2 WHERE id = ?3";
  case TrustField::effective_date:
    return "UPDATE trusts SET effective_date = ?1, established_date = COALESCE(established_date, "
           "?1), updated_at = ?2 WHERE id = ?3";
  case TrustField::is_draft:
    return "UPDATE trusts SET is_draft = ?1, updated_at = ?2 WHERE id = ?3";
  }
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
  bind_value(statement, 1, value);
  statement.bind(2, time);
  statement.bind(3, id);
  RETURN_IF_ERROR(statement.run());
  return {};
}

Status stamp_trust(sqlite::Connection &conn, const std::string &trust_id, const std::string &time) {
  return run_statement(conn, "UPDATE trusts SET updated_at = ?1 WHERE id = ?2", time, trust_id);
}

Status delete_trust_rows(sqlite::Connection &conn, const std::string &id) {
  for (auto sql : kDeleteTrustStatements) {
    RETURN_IF_ERROR(run_statement(conn, sql, id));
  }
  return {};
}

} // namespace vellacorde::store
