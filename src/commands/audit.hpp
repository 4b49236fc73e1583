#pragma once
// Reading the audit trail.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/records.hpp"
#include "db/database.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::commands {

inline constexpr std::uint32_t kDefaultAuditLimit = 100;

// Rows of audit_logs, newest first, at most `limit`, of one trust or (without `trust_id`) of
// all. A row that cannot be read as seven texts is passed over.
Result<std::vector<AuditLogEntry>> read_audit_logs(sqlite::Connection &conn,
                                                   const std::optional<std::string> &trust_id,
                                                   std::uint32_t limit);

// Joins entries kept outside audit_logs (the app-level events with trust id "system") into a
// listing: those matching `trust_id` (all without one) are merged in, newest first by timestamp
// text, stored entries first among equal timestamps, cut to `limit`.
std::vector<AuditLogEntry> merge_audit_entries(std::vector<AuditLogEntry> stored,
                                               const std::vector<AuditLogEntry> &app_events,
                                               const std::optional<std::string> &trust_id,
                                               std::uint32_t limit);

Result<std::vector<AuditLogEntry>> get_audit_logs(sqlite::Connection &conn,
                                                  const std::optional<std::string> &trust_id,
                                                  const std::optional<std::uint32_t> &limit);

} // namespace vellacorde::commands
