/*
 * Moves a grantor's state between grantors and grantor_versions: read_grantor_state fills a
 * version from the live row, insert_grantor_version stores it and restore_grantor_fields writes it
 * back. is_kept alone decides which columns travel, and the SQL texts and the walks over values
 * follow the same declared order. A column added to the version must therefore exist in grantors
 * under the same name, or be excluded in is_kept.
 */
#include "store/grantor_version_rows.hpp"

#include <fmt/format.h>

#include <limits>
#include <string_view>

#include "store/record_columns.hpp"
#include "store/statements.hpp"

namespace vellacorde::store {
namespace {

// A version's own columns; every other one is the grantor's column of the same name.
bool is_kept(std::string_view column) {
  return column != "id" && column != "grantor_id" && column != "version" && column != "created_at";
}

// Calls `visit` with each kept column of a version, in declared order.
template <class F> void for_each_kept(F &&visit) {
  for_each_column<GrantorVersion>([&](const auto &c) {
    if (is_kept(c.column))
      visit(c);
  });
}

// Lists name, address, city, state, zip, email, phone and conditions; a column's place here is the
// index read_grantor_state reads it from.
std::string kept_select_sql() {
  std::string names;
  for_each_kept(
      [&](const auto &c) { names += fmt::format("{}{}", names.empty() ? "" : ", ", c.column); });
  return fmt::format("SELECT {} FROM grantors WHERE id = ?1", names);
}

// The eight kept columns take ?1 to ?8, so updated_at is ?9 and the grantor's id ?10, the order in
// which restore_grantor_fields binds.
std::string kept_update_sql() {
  std::string sets;
  int p = 1;
  for_each_kept([&](const auto &c) { sets += fmt::format("{} = ?{}, ", c.column, p++); });
  return fmt::format("UPDATE grantors SET {}updated_at = ?{} WHERE id = ?{}", sets, p, p + 1);
}

} // namespace

Result<std::string> grantor_trust_id(sqlite::Connection &conn, const std::string &grantor_id) {
  ASSIGN_OR_RETURN(auto query, conn.prepare("SELECT trust_id FROM grantors WHERE id = ?1"));
  query.bind(1, grantor_id);
  return sqlite::query_one(query, [](sqlite::Statement &row) { return row.text(0); });
}

std::int32_t next_version_number(sqlite::Connection &conn, const std::string &grantor_id) {
  // COALESCE turns the NULL of a grantor without versions into 0, which makes its first number 1.
  // Gaps are not filled: after 1, 2 and 5 comes 6.
  auto query =
      conn.prepare("SELECT COALESCE(MAX(version), 0) FROM grantor_versions WHERE grantor_id = ?1");
  if (!query)
    return 1;
  query->bind(1, grantor_id);
  auto highest = sqlite::query_one(*query, [](sqlite::Statement &row) { return row.int32(0); });
  // Adding one to the largest value would overflow a signed integer, which is undefined in C++.
  if (!highest || *highest == std::numeric_limits<std::int32_t>::max())
    return 1;
  return *highest + 1;
}

// Only the kept fields are filled; the version's id, grantor_id, number and time are the caller's
// to set before it is stored.
Status read_grantor_state(sqlite::Connection &conn, const std::string &grantor_id,
                          GrantorVersion &version) {
  static const std::string sql = kept_select_sql();
  ASSIGN_OR_RETURN(auto query, conn.prepare(sql));
  query.bind(1, grantor_id);
  return sqlite::query_one(query, [&](sqlite::Statement &row) -> Status {
    Status ok;
    int index = 0;
    for_each_kept([&](const auto &c) {
      // Once a column fails the rest are not read, so ok keeps the first error and the version may
      // be left partly filled.
      if (ok)
        ok = read_column(row, index, version.*(c.member));
      ++index;
    });
    return ok;
  });
}

Status insert_grantor_version(sqlite::Connection &conn, const GrantorVersion &version) {
  return insert_row(conn, version);
}

Result<std::vector<GrantorVersion>> read_grantor_versions(sqlite::Connection &conn,
                                                          const std::string &grantor_id) {
  // Numbers can repeat, because next_version_number may fall back to 1; rowid then puts the equal
  // ones in a fixed order.
  static const std::string sql =
      select_sql<GrantorVersion>(" WHERE grantor_id = ?1 ORDER BY version DESC, rowid ASC");
  ASSIGN_OR_RETURN(auto query, conn.prepare(sql));
  query.bind(1, grantor_id);
  return read_rows<GrantorVersion>(query);
}

Result<GrantorVersion> read_grantor_version(sqlite::Connection &conn,
                                            const std::string &version_id) {
  static const std::string sql = select_sql<GrantorVersion>(" WHERE id = ?1");
  ASSIGN_OR_RETURN(auto query, conn.prepare(sql));
  query.bind(1, version_id);
  return sqlite::query_one(query,
                           [](sqlite::Statement &row) { return read_row<GrantorVersion>(row); });
}

Status restore_grantor_fields(sqlite::Connection &conn, const GrantorVersion &version,
                              const std::string &time) {
  static const std::string sql = kept_update_sql();
  ASSIGN_OR_RETURN(auto statement, conn.prepare(sql));
  // Counts up before each bind, because SQLite numbers parameters from 1 but result columns from
  // 0.
  int index = 0;
  for_each_kept([&](const auto &c) { bind_field(statement, ++index, version.*(c.member)); });
  statement.bind(++index, time);
  statement.bind(++index, version.grantor_id);
  RETURN_IF_ERROR(statement.run());
  return {};
}

} // namespace vellacorde::store
