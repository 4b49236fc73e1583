#include "services/audit_service.hpp"

#include "support/time.hpp"
#include "support/uuid.hpp"

namespace vellacorde::services {

Result<std::int64_t> AuditService::log(sqlite::Connection &conn, std::string_view trust_id,
                                       std::string_view action, std::string_view entity_type,
                                       std::string_view entity_id, std::string_view details) {
  auto id = new_uuid_v4();
  auto timestamp = timeutil::now_rfc3339();
  auto insert = conn.prepare("INSERT INTO audit_logs (id, trust_id, action, entity_type, "
                             "entity_id, details, timestamp) VALUES (?, ?, ?, ?, ?, ?, ?)");
  if (!insert)
    return fail(insert.error());
  insert->bind_all(id, trust_id, action, entity_type, entity_id, details, timestamp);
  return insert->run();
}

} // namespace vellacorde::services
