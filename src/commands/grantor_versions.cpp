/*
 * Passes saving, reading and restoring of grantor versions to the history service. Only reading
 * adds a step: an unreadable row's error goes through naming_trust with the id of the grantor's
 * trust.
 */
#include "commands/grantor_versions.hpp"

#include "commands/unreadable_rows.hpp"
#include "services/grantor_history.hpp"

namespace vellacorde::commands {

Result<GrantorVersion> create_grantor_version(sqlite::Connection &conn,
                                              const std::string &grantor_id) {
  return services::save_grantor_version(conn, grantor_id);
}

Result<std::vector<GrantorVersion>> get_grantor_versions(sqlite::Connection &conn,
                                                         const encryption::Session &session,
                                                         const std::string &grantor_id,
                                                         const std::string &entity_type) {
  auto versions = services::read_grantor_history(conn, session, grantor_id, entity_type);
  // Other errors fall through unchanged to the final return. The trust id is looked up only after
  // this failure, so a successful read skips that work.
  if (!versions && versions.error().code == ErrorCode::unreadable_row)
    return fail(naming_trust(conn, grantor_trust_id(conn, grantor_id), versions.error()));
  return versions;
}

Result<GrantorVersion> restore_grantor_version(sqlite::Connection &conn,
                                               const std::string &version_id) {
  return services::restore_grantor(conn, version_id);
}

} // namespace vellacorde::commands
