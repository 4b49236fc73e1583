#include "services/grantor_history.hpp"

#include <fmt/format.h>

#include "services/audit_service.hpp"
#include "services/record_decryption.hpp"
#include "services/terms_service.hpp"
#include "store/grantor_version_rows.hpp"
#include "store/trust_rows.hpp"
#include "support/best_effort.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

namespace vellacorde::services {
namespace {

Result<std::string> grantor_trust(sqlite::Connection &conn, const std::string &grantor_id) {
  auto trust_id = store::grantor_trust_id(conn, grantor_id);
  if (!trust_id)
    return fail(trust_id.error().code, fmt::format("Grantor not found: {}", trust_id.error()));
  return trust_id;
}

} // namespace

Result<store::GrantorVersion> snapshot_grantor(sqlite::Connection &conn,
                                               const std::string &grantor_id,
                                               const std::string &trust_id) {
  store::GrantorVersion version;
  version.created_at = timeutil::now_rfc3339();
  version.grantor_id = grantor_id;
  version.version = store::next_version_number(conn, grantor_id);
  RETURN_IF_ERROR(store::read_grantor_state(conn, grantor_id, version));
  version.id = new_uuid_v4();
  RETURN_IF_ERROR(store::insert_grantor_version(conn, version));

  const bool in_transaction = conn.in_transaction();
  auto audited = AuditService::log(conn, trust_id, "create", "grantor_version", version.id,
                                   fmt::format("Created grantor version {}", version.version));
  // Only a failure that ended the caller's transaction fails the version.
  if (in_transaction && !conn.in_transaction())
    RETURN_IF_ERROR(audited);
  support::best_effort(audited, "Writing the audit record");
  return version;
}

Result<store::GrantorVersion> save_grantor_version(sqlite::Connection &conn,
                                                   const std::string &grantor_id) {
  ASSIGN_OR_RETURN(auto trust_id, grantor_trust(conn, grantor_id));
  return snapshot_grantor(conn, grantor_id, trust_id);
}

Result<std::vector<store::GrantorVersion>> read_grantor_history(sqlite::Connection &conn,
                                                                const encryption::Session &session,
                                                                const std::string &grantor_id,
                                                                const std::string &entity_type) {
  auto versions = store::read_grantor_versions(conn, grantor_id);
  RETURN_IF_ERROR(versions);
  // The entity type picks the protected-field list; it applies to the fields a version has.
  decrypt_list(session, entity_type, *versions);
  return versions;
}

Result<store::GrantorVersion> restore_grantor(sqlite::Connection &conn,
                                              const std::string &version_id) {
  auto now = timeutil::now_rfc3339();
  auto version = store::read_grantor_version(conn, version_id);
  RETURN_IF_ERROR(version);
  ASSIGN_OR_RETURN(auto trust_id, grantor_trust(conn, version->grantor_id));

  // Each step stands on its own, as the history records what happened: a failed copy-back
  // keeps the snapshot just taken, and a failed stamp keeps the grantor restored.
  RETURN_IF_ERROR(snapshot_grantor(conn, version->grantor_id, trust_id));
  RETURN_IF_ERROR(store::restore_grantor_fields(conn, *version, now));
  RETURN_IF_ERROR(store::stamp_trust(conn, trust_id, now));
  support::best_effort(check_and_regenerate(conn, trust_id), "Regenerating the terms");
  // The audit entry follows the regeneration, so it is the restore's last word.
  support::best_effort(AuditService::log(conn, trust_id, "restore", "grantor_version", version_id,
                                         fmt::format("Restored grantor {} to version {}",
                                                     version->grantor_id, version->version)),
                       "Writing the audit record");
  return version;
}

} // namespace vellacorde::services
