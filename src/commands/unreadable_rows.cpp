/*
 * Adds the owning trust to errors about unreadable rows and looks up which trust a grantor belongs
 * to.
 */
#include "commands/unreadable_rows.hpp"

#include <fmt/format.h>

#include "store/grantor_version_rows.hpp"
#include "store/trust_rows.hpp"

namespace vellacorde::commands {

Error naming_trust(sqlite::Connection &conn, const std::string &trust_id, Error error) {
  if (error.code != ErrorCode::unreadable_row || trust_id.empty())
    return error;
  auto name = store::read_trust_name(conn, trust_id);
  // The old text is formatted into the new one before the assignment replaces it.
  error.text = fmt::format("Could not read a record of trust \"{}\": {}",
                           name && !name->empty() ? *name : trust_id, error.text);
  return error;
}

std::string grantor_trust_id(sqlite::Connection &conn, const std::string &grantor_id) {
  // A failed lookup becomes an empty id, for which naming_trust returns the error unchanged.
  return store::grantor_trust_id(conn, grantor_id).value_or(std::string());
}

} // namespace vellacorde::commands
