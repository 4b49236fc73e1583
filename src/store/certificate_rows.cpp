#include "store/certificate_rows.hpp"

#include <string_view>
#include <utility>

namespace vellacorde::store {
namespace {

// Column `i` as text, NULL as the empty text; absent when the column holds no text.
std::optional<std::string> text_or_empty(const sqlite::Statement &row, int i) {
  auto value = row.optional_text(i);
  if (!value)
    return std::nullopt;
  return value->value_or("");
}

// Reads a named row: column 0 the name, the next ones into `fields` in order.
template <std::size_t N>
bool read_named(const sqlite::Statement &row, std::string &name, std::string *(&&fields)[N]) {
  auto first = row.optional_text(0);
  if (!first || !*first)
    return false;
  name = std::move(**first);
  for (std::size_t i = 0; i < N; ++i) {
    auto value = text_or_empty(row, static_cast<int>(i) + 1);
    if (!value)
      return false;
    *fields[i] = std::move(*value);
  }
  return true;
}

Result<std::optional<std::string>> single_text(sqlite::Connection &conn, std::string_view sql,
                                               const std::string &trust_id) {
  auto query = conn.prepare(sql);
  RETURN_IF_ERROR(query);
  query->bind(1, trust_id);
  return sqlite::query_one(*query, [](sqlite::Statement &s) { return s.optional_text(0); });
}

} // namespace

Result<std::vector<CertificateTrustee>> read_certificate_trustees(sqlite::Connection &conn,
                                                                  const std::string &trust_id) {
  return sqlite::read_rows_skipping<CertificateTrustee>(
      conn, "SELECT name, address, city, state, zip, powers, role FROM trustees WHERE trust_id = ?",
      trust_id, [](const sqlite::Statement &row) -> std::optional<CertificateTrustee> {
        CertificateTrustee t;
        if (!read_named(row, t.name, {&t.address, &t.city, &t.state, &t.zip, &t.powers, &t.role}))
          return std::nullopt;
        return t;
      });
}

Result<std::vector<CertificateGrantor>> read_certificate_grantors(sqlite::Connection &conn,
                                                                  const std::string &trust_id) {
  return sqlite::read_rows_skipping<CertificateGrantor>(
      conn, "SELECT name, address, city, state, zip FROM grantors WHERE trust_id = ?", trust_id,
      [](const sqlite::Statement &row) -> std::optional<CertificateGrantor> {
        CertificateGrantor g;
        if (!read_named(row, g.name, {&g.address, &g.city, &g.state, &g.zip}))
          return std::nullopt;
        return g;
      });
}

Result<std::optional<std::string>> acting_trustee_value(sqlite::Connection &conn,
                                                        const std::string &trust_id,
                                                        ActingTrusteeColumn column) {
  constexpr std::string_view kActing =
      " FROM trustees WHERE trust_id = ? AND (role = 'primary' OR role = 'co_trustee') LIMIT 1";
  std::string_view select = column == ActingTrusteeColumn::name      ? "SELECT name"
                            : column == ActingTrusteeColumn::address ? "SELECT address"
                                                                     : "SELECT powers";
  return single_text(conn, std::string(select) + std::string(kActing), trust_id);
}

Result<std::optional<std::string>> successor_trustee_name(sqlite::Connection &conn,
                                                          const std::string &trust_id) {
  return single_text(conn,
                     "SELECT name FROM trustees WHERE trust_id = ? AND role = 'successor' LIMIT 1",
                     trust_id);
}

Result<std::optional<std::string>> first_grantor_value(sqlite::Connection &conn,
                                                       const std::string &trust_id,
                                                       FirstGrantorColumn column) {
  return single_text(conn,
                     column == FirstGrantorColumn::name
                         ? "SELECT name FROM grantors WHERE trust_id = ? LIMIT 1"
                         : "SELECT address FROM grantors WHERE trust_id = ? LIMIT 1",
                     trust_id);
}

Result<std::int64_t> co_trustee_count(sqlite::Connection &conn, const std::string &trust_id) {
  auto query =
      conn.prepare("SELECT COUNT(*) FROM trustees WHERE trust_id = ? AND role = 'co_trustee'");
  RETURN_IF_ERROR(query);
  query->bind(1, trust_id);
  return sqlite::query_one(*query, [](sqlite::Statement &s) { return s.int64(0); });
}

} // namespace vellacorde::store
