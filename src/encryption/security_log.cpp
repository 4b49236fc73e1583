/*
 * Stores application-level security events and lists them newest first. Writing and listing both
 * create the table and its index if absent, so neither depends on the other having run. The table
 * has no trust column; the fixed trust id is filled in on reading.
 */
#include "encryption/security_log.hpp"

#include "store/records.hpp"
#include "store/statements.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

namespace vellacorde::encryption {
namespace {

Status ensure_table(sqlite::Connection &conn) {
  RETURN_IF_ERROR(
      conn.execute("CREATE TABLE IF NOT EXISTS security_events ("
                   "id TEXT PRIMARY KEY, action TEXT NOT NULL, entity_type TEXT NOT NULL, "
                   "entity_id TEXT NOT NULL, details TEXT NOT NULL, timestamp TEXT NOT NULL)"));
  // The audit view reads the newest events in time order.
  return conn.execute("CREATE INDEX IF NOT EXISTS idx_security_events_timestamp ON "
                      "security_events (timestamp)");
}

} // namespace

Status log_security_event(sqlite::Connection &conn, std::string_view action,
                          std::string_view entity_type, std::string_view entity_id,
                          std::string_view details) {
  RETURN_IF_ERROR(ensure_table(conn));
  // The values are positional and must follow the field order of SecurityEvent; as several are
  // plain strings, a swapped pair would still compile.
  const SecurityEvent event{new_uuid_v4(),          kSystemTrustId,
                            std::string(action),    std::string(entity_type),
                            std::string(entity_id), std::string(details),
                            timeutil::now_rfc3339()};
  return store::insert_row(conn, event);
}

Result<std::vector<SecurityEvent>> list_security_events(sqlite::Connection &conn,
                                                        std::uint32_t limit) {
  RETURN_IF_ERROR(ensure_table(conn));
  static const std::string sql =
      store::select_sql<SecurityEvent>(" ORDER BY timestamp DESC, rowid DESC LIMIT ?1");
  ASSIGN_OR_RETURN(auto query, conn.prepare(sql));
  // Widened to 64 bits because SQLite takes a negative LIMIT as no limit: 4294967295 would turn
  // into -1 in a signed 32-bit value. A limit of 0 gives an empty list.
  query.bind(1, static_cast<std::int64_t>(limit));
  return sqlite::read_all_skipping(query, [](const sqlite::Statement &row) {
    auto event = store::read_row<SecurityEvent>(row);
    if (event)
      event->trust_id = kSystemTrustId;
    return event;
  });
}

} // namespace vellacorde::encryption
