#include "db/file_identity.hpp"

#include <fmt/format.h>

#include <set>
#include <string_view>

namespace vellacorde::db {
namespace {

Result<std::int32_t> application_id(sqlite::Connection &conn) {
  auto query = conn.prepare("PRAGMA application_id");
  RETURN_IF_ERROR(query);
  return sqlite::query_one(*query, [](sqlite::Statement &s) { return s.int32(0); });
}

Result<std::set<std::string>> table_names(sqlite::Connection &conn) {
  auto query = conn.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
  RETURN_IF_ERROR(query);
  std::set<std::string> names;
  while (true) {
    auto row = query->step();
    RETURN_IF_ERROR(row);
    if (!*row)
      break;
    auto name = query->text(0);
    RETURN_IF_ERROR(name);
    names.insert(std::move(*name));
  }
  return names;
}

} // namespace

Status check_file_identity(sqlite::Connection &conn, const std::string &path) {
  auto id = application_id(conn);
  RETURN_IF_ERROR(id);
  if (*id == kApplicationId)
    return {};
  auto tables = table_names(conn);
  RETURN_IF_ERROR(tables);
  if (*id == 0) {
    if (tables->empty())
      return {};
    // Every release has created these three in its first schema batch.
    bool ours = true;
    for (std::string_view table : {"trusts", "templates", "settings"})
      ours = ours && tables->count(std::string(table)) != 0;
    if (ours)
      return {};
  }
  return fail(fmt::format("{} is not a Vellacorde database", path));
}

Status mark_file_identity(sqlite::Connection &conn) {
  auto id = application_id(conn);
  RETURN_IF_ERROR(id);
  if (*id == kApplicationId)
    return {};
  return conn.exec(fmt::format("PRAGMA application_id = {}", kApplicationId));
}

} // namespace vellacorde::db
