/*
 * Collects the database values that describe one trust: its own fields, its people, its assets and
 * its clause configuration. The lookups are separate and share no state but the connection.
 * Functions that return an optional have no way to report an error, so their callers see only a
 * value or its absence; those that return a Result pass database errors on. Names linked to assets
 * are read through a prepared query, meant to be run once per asset id.
 */
#include "store/terms_value_rows.hpp"

#include "store/document_rows.hpp"
#include "store/entity_rows.hpp"
#include "store/text_rows.hpp"

namespace vellacorde::store {

std::optional<std::string> find_clause_config(sqlite::Connection &conn,
                                              const std::string &trust_id) {
  return first_text(conn, "SELECT clauses FROM trust_clause_configs WHERE trust_id = ?", trust_id);
}

std::optional<TrustTermsFields> find_trust_terms_fields(sqlite::Connection &conn,
                                                        const std::string &trust_id) {
  // The texts are moved into TrustTermsFields by position, so the column list, the count 5 and the
  // order of the struct's fields must change together.
  auto row = first_text_row(conn,
                            "SELECT name, type, state, effective_date, established_date FROM "
                            "trusts WHERE id = ?",
                            trust_id, 5);
  if (!row)
    return std::nullopt;
  auto &t = *row;
  return TrustTermsFields{std::move(t[0]), std::move(t[1]), std::move(t[2]), std::move(t[3]),
                          std::move(t[4])};
}

Result<std::vector<Grantor>> read_grantors(sqlite::Connection &conn, const std::string &trust_id) {
  return read_by_trust<Grantor>(conn, trust_id);
}

Result<std::vector<std::string>>
read_grantor_version_names(sqlite::Connection &conn, const std::vector<std::string> &grantor_ids) {
  // One parameter per grantor; only the count of marks comes from the input.
  std::string marks = "?";
  // Starts from one mark, so three ids give "?,?,?". An empty list still leaves "IN (?)" with its
  // parameter unbound, which SQLite takes as NULL; it matches no row and the result is an empty
  // list.
  for (std::size_t i = 1; i < grantor_ids.size(); ++i)
    marks += ",?";
  // Each name once, in the order it was first written (the grantor index would give them by
  // grantor id).
  std::string sql = "SELECT name FROM grantor_versions WHERE grantor_id IN (" + marks +
                    ") GROUP BY name ORDER BY MIN(rowid)";
  // With the names A, B, A at rowids 4, 7, 9, the groups sort by 4 and 7 and give A, B.
  ASSIGN_OR_RETURN(auto statement, conn.prepare(sql));
  for (std::size_t i = 0; i < grantor_ids.size(); ++i)
    statement.bind(static_cast<int>(i + 1), grantor_ids[i]);
  // A NULL snapshot name is an error here.
  return sqlite::read_all(statement, [](const sqlite::Statement &row) { return row.text(0); });
}

std::optional<Trustee> find_primary_trustee(sqlite::Connection &conn, const std::string &trust_id) {
  // The role condition is passed as SQL text, so it must stay a fixed literal; only the trust id
  // is a value.
  return first_by_trust<Trustee>(conn, trust_id, " AND role = 'primary'");
}

std::optional<std::string> find_successor_trustee_name(sqlite::Connection &conn,
                                                       const std::string &trust_id) {
  return first_text(conn,
                    "SELECT name FROM trustees WHERE trust_id = ? AND role = 'successor' LIMIT 1",
                    trust_id);
}

Result<std::vector<std::string>> read_co_trustee_names(sqlite::Connection &conn,
                                                       const std::string &trust_id) {
  ASSIGN_OR_RETURN(
      auto rows,
      read_text_rows(conn, "SELECT name FROM trustees WHERE trust_id = ? AND role = 'co_trustee'",
                     {trust_id}, 1));
  std::vector<std::string> names;
  names.reserve(rows.size());
  for (auto &r : rows)
    names.push_back(std::move(r[0]));
  return names;
}

Result<std::vector<BeneficiaryShare>> read_beneficiary_shares(sqlite::Connection &conn,
                                                              const std::string &trust_id) {
  // The record's columns, then is_primary once more, read as the number it holds.
  static const std::string sql = "SELECT " + select_list<Beneficiary>() +
                                 ", is_primary FROM beneficiaries WHERE trust_id = ?1";
  // The record's columns must come first in the list, because read_row takes column i as the i-th
  // field.
  ASSIGN_OR_RETURN(auto statement, conn.prepare(sql));
  statement.bind(1, trust_id);
  return sqlite::read_all(statement, [](const sqlite::Statement &row) -> Result<BeneficiaryShare> {
    ASSIGN_OR_RETURN(auto record, read_row<Beneficiary>(row));
    // Columns count from 0, so with n record columns at 0 to n - 1 the extra one sits at n, which
    // is the column count itself.
    ASSIGN_OR_RETURN(auto is_primary, row.optional_int32(column_count<Beneficiary>()));
    // Only a stored 1 counts as primary; NULL, 0 and other numbers such as 2 give false.
    return BeneficiaryShare{std::move(record), is_primary == 1};
  });
}

std::optional<std::string> find_protector_name(sqlite::Connection &conn,
                                               const std::string &trust_id) {
  auto statement = conn.prepare("SELECT name FROM trust_protectors WHERE trust_id = ? LIMIT 1");
  if (!statement)
    return std::nullopt;
  statement->bind(1, trust_id);
  auto name =
      sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.optional_text(0); });
  // The result is nested: this test covers a failed read or a missing row, and the inner optional,
  // returned below, is empty when the name is NULL. All of these reach the caller as an absent
  // name.
  if (!name)
    return std::nullopt;
  return std::move(*name);
}

std::optional<std::string> find_protector_powers(sqlite::Connection &conn,
                                                 const std::string &trust_id) {
  // Empty and NULL powers are filtered in the query, before LIMIT 1, so a protector without powers
  // cannot hide another one of the same trust who has them.
  return first_text(conn,
                    "SELECT powers FROM trust_protectors WHERE trust_id = ? AND powers IS NOT "
                    "NULL AND powers != '' LIMIT 1",
                    trust_id);
}

Result<double> read_total_asset_value(sqlite::Connection &conn, const std::string &trust_id) {
  ASSIGN_OR_RETURN(auto statement,
                   conn.prepare("SELECT COALESCE(SUM(value), 0) FROM assets WHERE trust_id = ?"));
  statement.bind(1, trust_id);
  return sqlite::query_one(statement, [](sqlite::Statement &s) { return s.real(0); });
}

Result<std::vector<AssetName>> read_asset_names(sqlite::Connection &conn,
                                                const std::string &trust_id) {
  ASSIGN_OR_RETURN(auto rows, read_text_rows(conn, "SELECT id, name FROM assets WHERE trust_id = ?",
                                             {trust_id}, 2));
  std::vector<AssetName> assets;
  assets.reserve(rows.size());
  for (auto &r : rows)
    assets.push_back({std::move(r[0]), std::move(r[1])});
  return assets;
}

Result<LinkedBeneficiaryQuery> LinkedBeneficiaryQuery::prepare(sqlite::Connection &conn) {
  // The join starts from the links of one asset and drops those whose beneficiary is not stored; a
  // beneficiary linked to several assets turns up under each.
  ASSIGN_OR_RETURN(
      auto statement,
      conn.prepare("SELECT b.name FROM beneficiaries b JOIN asset_beneficiaries ab ON b.id = "
                   "ab.beneficiary_id WHERE ab.asset_id = ?"));
  return LinkedBeneficiaryQuery(std::move(statement));
}

Result<std::vector<std::string>> LinkedBeneficiaryQuery::names(const std::string &asset_id) {
  // The earlier read may have stopped partway on an error, so the statement is reset before the
  // next asset id is bound.
  statement_.reset();
  statement_.bind(1, asset_id);
  return sqlite::read_all(statement_,
                          [](const sqlite::Statement &row) { return text_or_empty(row, 0); });
}

} // namespace vellacorde::store
