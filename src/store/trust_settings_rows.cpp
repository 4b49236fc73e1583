/*
 * Overwrites one column of one trust; the plain ? marks are filled by position, so settings must
 * come before trust_id.
 */
#include "store/trust_settings_rows.hpp"

#include "store/statements.hpp"

namespace vellacorde::store {

Status update_trust_settings(sqlite::Connection &conn, const std::string &trust_id,
                             const std::string &settings) {
  return run_statement(conn, "UPDATE trusts SET trust_settings = ? WHERE id = ?", settings,
                       trust_id);
}

} // namespace vellacorde::store
