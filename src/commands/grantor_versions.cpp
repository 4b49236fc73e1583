#include "commands/grantor_versions.hpp"

#include "services/grantor_history.hpp"

namespace vellacorde::commands {

Result<GrantorVersion> create_grantor_version(db::Database &db, const std::string &grantor_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  return services::save_grantor_version(lock->conn(), grantor_id);
}

Result<std::vector<GrantorVersion>> get_grantor_versions(db::Database &db,
                                                         const std::string &grantor_id,
                                                         const std::string &entity_type) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  return services::read_grantor_history(lock->conn(), grantor_id, entity_type);
}

Result<GrantorVersion> restore_grantor_version(db::Database &db, const std::string &version_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  return services::restore_grantor(lock->conn(), version_id);
}

} // namespace vellacorde::commands
