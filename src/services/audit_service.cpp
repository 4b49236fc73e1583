/*
 * Turns the caller's text into one audit entry with a fresh id and timestamp, then inserts it and
 * returns the insert's result.
 */
#include "services/audit_service.hpp"

#include "store/statements.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

namespace vellacorde::services {

Result<std::int64_t> AuditService::log(sqlite::Connection &conn, std::string_view trust_id,
                                       std::string_view action, std::string_view entity_type,
                                       std::string_view entity_id, std::string_view details) {
  // The views are copied into strings, so the entry owns its text until the statement has run.
  const store::AuditLogEntry entry{new_uuid_v4(),          std::string(trust_id),
                                   std::string(action),    std::string(entity_type),
                                   std::string(entity_id), std::string(details),
                                   timeutil::now_rfc3339()};
  // Statement and bindings both derive from the entry type's definition.
  ASSIGN_OR_RETURN(auto insert, conn.prepare(store::insert_sql<store::AuditLogEntry>()));
  store::bind_row(insert, entry);
  return insert.run();
}

} // namespace vellacorde::services
