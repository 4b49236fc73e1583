/*
 * Selects the trustees and grantors of one trust, handing the shared by-trust readers a record
 * type and, where needed, an extra SQL condition. The list readers and the count can return an
 * error; the first-record readers return an optional and so cannot say why nothing came back.
 */
#include "store/certificate_rows.hpp"

#include "store/document_rows.hpp"

namespace vellacorde::store {

Result<std::vector<Trustee>> read_certificate_trustees(sqlite::Connection &conn,
                                                       const std::string &trust_id) {
  return read_by_trust_skipping<Trustee>(conn, trust_id);
}

Result<std::vector<Grantor>> read_certificate_grantors(sqlite::Connection &conn,
                                                       const std::string &trust_id) {
  return read_by_trust_skipping<Grantor>(conn, trust_id);
}

std::optional<Trustee> first_acting_trustee(sqlite::Connection &conn, const std::string &trust_id) {
  // The parentheses are needed because AND binds tighter than OR: without them the co_trustee test
  // would stand apart from the trust condition and match co-trustees of other trusts.
  return first_by_trust<Trustee>(conn, trust_id, " AND (role = 'primary' OR role = 'co_trustee')");
}

std::optional<Trustee> first_successor_trustee(sqlite::Connection &conn,
                                               const std::string &trust_id) {
  return first_by_trust<Trustee>(conn, trust_id, " AND role = 'successor'");
}

std::optional<Grantor> first_grantor(sqlite::Connection &conn, const std::string &trust_id) {
  return first_by_trust<Grantor>(conn, trust_id, "");
}

Result<std::int64_t> co_trustee_count(sqlite::Connection &conn, const std::string &trust_id) {
  ASSIGN_OR_RETURN(
      auto query,
      conn.prepare("SELECT COUNT(*) FROM trustees WHERE trust_id = ? AND role = 'co_trustee'"));
  query.bind(1, trust_id);
  // The primary trustee is not counted: one primary and two co-trustees give 2, and a trust
  // without co-trustees gives 0.
  return sqlite::query_one(query, [](sqlite::Statement &s) { return s.int64(0); });
}

} // namespace vellacorde::store
