/*
 * Both reads take their column list from the TermsVersion record type, bind a single id and pass
 * the rows to the shared row reader, so a version looks the same whether it comes from the list or
 * on its own.
 */
#include "store/terms_version_rows.hpp"

#include "store/record_columns.hpp"

namespace vellacorde::store {

Result<std::vector<TermsVersion>> read_terms_versions(sqlite::Connection &conn,
                                                      const std::string &trust_id) {
  static const std::string sql =
      select_sql<TermsVersion>(" WHERE trust_id = ?1 ORDER BY version_number DESC, rowid DESC");
  // The SQL text is kept between calls, but the statement is prepared anew because it belongs to
  // the connection passed in.
  ASSIGN_OR_RETURN(auto statement, conn.prepare(sql));
  statement.bind(1, trust_id);
  return read_rows<TermsVersion>(statement);
}

Result<TermsVersion> read_terms_version(sqlite::Connection &conn, const std::string &version_id) {
  static const std::string sql = select_sql<TermsVersion>(" WHERE id = ?1");
  ASSIGN_OR_RETURN(auto statement, conn.prepare(sql));
  statement.bind(1, version_id);
  return sqlite::query_one(statement, read_row<TermsVersion>);
}

} // namespace vellacorde::store
