/*
 * Builds the audit listing from two sources: the audit_logs table and the app-level security
 * events. get_audit_logs reads both with the same limit, converts the events to the table's entry
 * type, and merge_audit_entries filters, sorts and cuts the combined list.
 */
#include "commands/audit.hpp"

#include <algorithm>

#include "encryption/security_log.hpp"
#include "store/record_columns.hpp"

namespace vellacorde::commands {

Result<std::vector<AuditLogEntry>> read_audit_logs(sqlite::Connection &conn,
                                                   const std::optional<std::string> &trust_id,
                                                   std::uint32_t limit) {
  // Equal times come in the order they were written; the timestamp indexes give that order.
  const std::string columns = store::select_sql<AuditLogEntry>();
  // The limit is parameter 2 when a trust is given and parameter 1 otherwise; the binding below
  // must follow the same choice.
  ASSIGN_OR_RETURN(auto query,
                   conn.prepare(trust_id
                                    ? columns + " WHERE trust_id = ?1 ORDER BY timestamp "
                                                "DESC, rowid ASC LIMIT ?2"
                                    : columns + " ORDER BY timestamp DESC, rowid ASC LIMIT ?1"));
  // Widening to 64 bits keeps large limits positive: 4294967295 as a signed 32-bit value would be
  // -1, which SQLite takes as no limit.
  if (trust_id)
    query.bind_all(*trust_id, static_cast<std::int64_t>(limit));
  else
    query.bind(1, static_cast<std::int64_t>(limit));

  return sqlite::read_all_skipping(
      query, [](const sqlite::Statement &row) { return read_row<AuditLogEntry>(row); });
}

std::vector<AuditLogEntry> merge_audit_entries(std::vector<AuditLogEntry> stored,
                                               const std::vector<AuditLogEntry> &app_events,
                                               const std::optional<std::string> &trust_id,
                                               std::uint32_t limit) {
  for (const auto &event : app_events) {
    if (!trust_id || event.trust_id == *trust_id)
      stored.push_back(event);
  }
  // Events were appended after the stored entries, and a stable sort keeps that order for ties.
  // Stored times 10 and 8 with events 10 and 9 give stored 10, event 10, event 9, stored 8; a
  // limit of 3 then drops the 8.
  std::stable_sort(
      stored.begin(), stored.end(),
      [](const AuditLogEntry &a, const AuditLogEntry &b) { return a.timestamp > b.timestamp; });
  if (stored.size() > limit)
    stored.resize(limit);
  return stored;
}

Result<std::vector<AuditLogEntry>> get_audit_logs(sqlite::Connection &conn,
                                                  const std::optional<std::string> &trust_id,
                                                  const std::optional<std::uint32_t> &limit) {
  // Only an absent limit becomes 100; an explicit 0 stays 0 and gives an empty listing.
  auto count = limit.value_or(kDefaultAuditLimit);
  ASSIGN_OR_RETURN(auto stored, read_audit_logs(conn, trust_id, count));
  // App-level events are kept apart from audit_logs (their trust id "system" names no trust).
  ASSIGN_OR_RETURN(auto events, encryption::list_security_events(conn, count));
  std::vector<AuditLogEntry> app_events;
  app_events.reserve(events.size());
  // The values are matched by position, so they must follow the field order of AuditLogEntry.
  for (auto &e : events)
    app_events.push_back(
        {e.id, e.trust_id, e.action, e.entity_type, e.entity_id, e.details, e.timestamp});
  return merge_audit_entries(std::move(stored), app_events, trust_id, count);
}

} // namespace vellacorde::commands
