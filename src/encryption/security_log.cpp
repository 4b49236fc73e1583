#include "encryption/security_log.hpp"

#include "support/time.hpp"
#include "support/uuid.hpp"

namespace vellacorde::encryption {
namespace {

Status ensure_table(sqlite::Connection &conn) {
  return conn.execute("CREATE TABLE IF NOT EXISTS security_events ("
                      "id TEXT PRIMARY KEY, action TEXT NOT NULL, entity_type TEXT NOT NULL, "
                      "entity_id TEXT NOT NULL, details TEXT NOT NULL, timestamp TEXT NOT NULL)");
}

} // namespace

Status log_security_event(sqlite::Connection &conn, std::string_view action,
                          std::string_view entity_type, std::string_view entity_id,
                          std::string_view details) {
  if (auto created = ensure_table(conn); !created)
    return created;
  auto insert = conn.prepare("INSERT INTO security_events (id, action, entity_type, entity_id, "
                             "details, timestamp) VALUES (?, ?, ?, ?, ?, ?)");
  if (!insert)
    return fail(insert.error());
  insert->bind_all(new_uuid_v4(), action, entity_type, entity_id, details, timeutil::now_rfc3339());
  auto done = insert->run();
  if (!done)
    return fail(done.error());
  return {};
}

Result<std::vector<SecurityEvent>> list_security_events(sqlite::Connection &conn,
                                                        std::uint32_t limit) {
  if (auto created = ensure_table(conn); !created)
    return fail(created.error());
  auto query = conn.prepare("SELECT id, action, entity_type, entity_id, details, timestamp FROM "
                            "security_events ORDER BY timestamp DESC, rowid DESC LIMIT ?");
  if (!query)
    return fail(query.error());
  query->bind(1, static_cast<std::int64_t>(limit));
  std::vector<SecurityEvent> events;
  while (true) {
    auto more = query->step();
    if (!more)
      return fail(more.error());
    if (!*more)
      break;
    SecurityEvent event;
    event.trust_id = kSystemTrustId;
    std::string *fields[] = {&event.id,        &event.action,  &event.entity_type,
                             &event.entity_id, &event.details, &event.timestamp};
    bool readable = true;
    for (int i = 0; i < 6 && readable; ++i) {
      auto value = query->text(i);
      readable = value.has_value();
      if (readable)
        *fields[i] = std::move(*value);
    }
    if (readable)
      events.push_back(std::move(event));
  }
  return events;
}

} // namespace vellacorde::encryption
