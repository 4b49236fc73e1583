#include "commands/grantor_versions.hpp"

#include <fmt/format.h>

#include <limits>

#include "commands/entities.hpp"
#include "services/audit_service.hpp"
#include "services/terms_service.hpp"
#include "store/record_columns.hpp"
#include "support/best_effort.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

namespace vellacorde::commands {
namespace {

Result<std::string> grantor_trust(sqlite::Connection &conn, const std::string &grantor_id) {
  auto query = conn.prepare("SELECT trust_id FROM grantors WHERE id = ?");
  if (!query)
    return fail(fmt::format("Grantor not found: {}", query.error()));
  query->bind(1, grantor_id);
  auto trust_id = sqlite::query_one(*query, [](sqlite::Statement &row) { return row.text(0); });
  if (!trust_id)
    return fail(fmt::format("Grantor not found: {}", trust_id.error()));
  return trust_id;
}

std::int32_t next_version_number(sqlite::Connection &conn, const std::string &grantor_id) {
  // A numbering query that fails starts again at 1.
  auto query =
      conn.prepare("SELECT COALESCE(MAX(version), 0) FROM grantor_versions WHERE grantor_id = ?");
  if (!query)
    return 1;
  query->bind(1, grantor_id);
  auto highest = sqlite::query_one(*query, [](sqlite::Statement &row) { return row.int32(0); });
  if (!highest || *highest == std::numeric_limits<std::int32_t>::max())
    return 1;
  return *highest + 1;
}

} // namespace

Result<GrantorVersion> snapshot_grantor_internal(sqlite::Connection &conn,
                                                 const std::string &grantor_id,
                                                 const std::string &trust_id) {
  GrantorVersion version;
  version.created_at = timeutil::now_rfc3339();
  version.grantor_id = grantor_id;
  version.version = next_version_number(conn, grantor_id);

  auto source = conn.prepare("SELECT name, address, city, state, zip, email, phone, conditions "
                             "FROM grantors WHERE id = ?");
  if (!source)
    return fail(source.error());
  source->bind(1, grantor_id);
  auto read = sqlite::query_one(*source, [&](sqlite::Statement &row) -> Status {
    auto name = row.text(0);
    if (!name)
      return fail(name.error());
    version.name = std::move(*name);
    OptText *rest[] = {&version.address, &version.city,  &version.state,     &version.zip,
                       &version.email,   &version.phone, &version.conditions};
    for (int i = 0; i < 7; ++i) {
      auto value = row.optional_text(i + 1);
      if (!value)
        return fail(value.error());
      *rest[i] = std::move(*value);
    }
    return {};
  });
  if (!read)
    return fail(read.error());

  version.id = new_uuid_v4();
  auto insert = conn.prepare(
      "INSERT INTO grantor_versions (id, grantor_id, version, name, address, city, state, zip, "
      "email, phone, conditions, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
      "?11, ?12)");
  if (!insert)
    return fail(insert.error());
  insert->bind_all(version.id, version.grantor_id, static_cast<std::int64_t>(version.version),
                   version.name, version.address, version.city, version.state, version.zip,
                   version.email, version.phone, version.conditions, version.created_at);
  if (auto done = insert->run(); !done)
    return fail(done.error());

  const bool in_transaction = conn.in_transaction();
  auto audited =
      services::AuditService::log(conn, trust_id, "create", "grantor_version", version.id,
                                  fmt::format("Created grantor version {}", version.version));
  // Inside a caller's transaction, an audit failure that ended the transaction (a full disk)
  // took the version with it, so the command must fail too.
  if (!audited && in_transaction && !conn.in_transaction())
    return fail(audited.error());
  return version;
}

Result<std::vector<GrantorVersion>> read_grantor_versions(sqlite::Connection &conn,
                                                          const std::string &grantor_id) {
  auto query = conn.prepare(
      store::select_sql<GrantorVersion>(" WHERE grantor_id = ? ORDER BY version DESC"));
  if (!query)
    return fail(query.error());
  query->bind(1, grantor_id);
  return read_rows<GrantorVersion>(*query);
}

Result<GrantorVersion> create_grantor_version(db::Database &db, const std::string &grantor_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto &conn = lock->conn();
  auto trust_id = grantor_trust(conn, grantor_id);
  if (!trust_id)
    return fail(trust_id.error());
  return snapshot_grantor_internal(conn, grantor_id, *trust_id);
}

Result<std::vector<GrantorVersion>> get_grantor_versions(db::Database &db,
                                                         const std::string &grantor_id,
                                                         const std::string &entity_type) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto versions = read_grantor_versions(lock->conn(), grantor_id);
  if (!versions)
    return fail(versions.error());
  // The entity type picks the protected-field list; it applies to the fields a version has.
  decrypt_list(entity_type, *versions);
  return versions;
}

Result<GrantorVersion> restore_grantor_version(db::Database &db, const std::string &version_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto &conn = lock->conn();
  auto now = timeutil::now_rfc3339();

  auto query = conn.prepare(store::select_sql<GrantorVersion>(" WHERE id = ?"));
  if (!query)
    return fail(query.error());
  query->bind(1, version_id);
  auto version = sqlite::query_one(
      *query, [](sqlite::Statement &row) { return read_row<GrantorVersion>(row); });
  if (!version)
    return fail(version.error());

  auto trust_id = grantor_trust(conn, version->grantor_id);
  if (!trust_id)
    return fail(trust_id.error());
  if (auto saved = snapshot_grantor_internal(conn, version->grantor_id, *trust_id); !saved)
    return fail(saved.error());

  auto restore = conn.prepare("UPDATE grantors SET name=?1,address=?2,city=?3,state=?4,zip=?5,"
                              "email=?6,phone=?7,conditions=?8,updated_at=?9 WHERE id=?10");
  if (!restore)
    return fail(restore.error());
  restore->bind_all(version->name, version->address, version->city, version->state, version->zip,
                    version->email, version->phone, version->conditions, now, version->grantor_id);
  if (auto done = restore->run(); !done)
    return fail(done.error());

  auto stamp = conn.prepare("UPDATE trusts SET updated_at = ?1 WHERE id = ?2");
  if (!stamp)
    return fail(stamp.error());
  stamp->bind_all(now, *trust_id);
  if (auto done = stamp->run(); !done)
    return fail(done.error());

  support::best_effort(services::check_and_regenerate(conn, *trust_id), "Regenerating the terms");
  support::best_effort(
      services::AuditService::log(
          conn, *trust_id, "restore", "grantor_version", version_id,
          fmt::format("Restored grantor {} to version {}", version->grantor_id, version->version)),
      "Writing the audit record");
  return version;
}

} // namespace vellacorde::commands
