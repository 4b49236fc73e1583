#pragma once
// The one writer of audit records. Callers pass the connection they have locked and ignore the
// outcome: an audit write never decides whether a command succeeds.
#include <cstdint>
#include <string_view>

#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::services {

struct AuditService {
  // Appends one row to audit_logs with a new id and the current UTC time; returns the number of
  // rows written (1) or the database's error (a trust id that names no trust is refused by the
  // foreign key).
  static Result<std::int64_t> log(sqlite::Connection &conn, std::string_view trust_id,
                                  std::string_view action, std::string_view entity_type,
                                  std::string_view entity_id, std::string_view details);
};

} // namespace vellacorde::services
