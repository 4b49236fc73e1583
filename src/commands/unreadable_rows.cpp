#include "commands/unreadable_rows.hpp"

#include <fmt/format.h>

namespace vellacorde::commands {
namespace {

std::string first_text(sqlite::Connection &conn, const char *sql, const std::string &id) {
  auto statement = conn.prepare(sql);
  if (!statement)
    return {};
  statement->bind(1, id);
  auto step = statement->step();
  if (!step || !*step)
    return {};
  return statement->text(0).value_or(std::string());
}

} // namespace

Error naming_trust(sqlite::Connection &conn, const std::string &trust_id, Error error) {
  if (error.code != ErrorCode::unreadable_row || trust_id.empty())
    return error;
  std::string name = first_text(conn, "SELECT name FROM trusts WHERE id = ?1", trust_id);
  if (name.empty())
    name = trust_id;
  error.text = fmt::format("Could not read a record of trust \"{}\": {}", name, error.text);
  return error;
}

std::string grantor_trust_id(sqlite::Connection &conn, const std::string &grantor_id) {
  return first_text(conn, "SELECT trust_id FROM grantors WHERE id = ?1", grantor_id);
}

} // namespace vellacorde::commands
