#include "commands/trusts.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>

#include "commands/clause_defaults.hpp"
#include "db/storable.hpp"
#include "services/audit_service.hpp"
#include "store/record_columns.hpp"
#include "support/best_effort.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

namespace vellacorde::commands {
namespace {

constexpr const char *kNewTrustSettings = R"({"auto_regenerate":true})";

// Dependents first: the connection enforces every foreign key and none cascades. Links are
// removed by either end as well as by their own trust id, so a link that reaches into this trust
// from another one cannot block the delete.
constexpr std::array<std::string_view, 18> kDeleteTrustStatements = {
    "DELETE FROM grantor_versions WHERE grantor_id IN (SELECT id FROM grantors WHERE trust_id = "
    "?1)",
    "DELETE FROM asset_beneficiaries WHERE trust_id = ?1 OR asset_id IN (SELECT id FROM assets "
    "WHERE trust_id = ?1) OR beneficiary_id IN (SELECT id FROM beneficiaries WHERE trust_id = ?1)",
    "DELETE FROM amendment_clauses WHERE amendment_id IN (SELECT id FROM amendments WHERE "
    "trust_id = ?1)",
    "DELETE FROM amendment_signatures WHERE amendment_id IN (SELECT id FROM amendments WHERE "
    "trust_id = ?1)",
    "DELETE FROM amendments WHERE trust_id = ?1",
    "DELETE FROM terms_versions WHERE trust_id = ?1",
    "DELETE FROM trust_clause_configs_temp WHERE trust_id = ?1",
    "DELETE FROM beneficiaries WHERE trust_id = ?1",
    "DELETE FROM trustees WHERE trust_id = ?1",
    "DELETE FROM grantors WHERE trust_id = ?1",
    "DELETE FROM representatives WHERE trust_id = ?1",
    "DELETE FROM trust_protectors WHERE trust_id = ?1",
    "DELETE FROM assets WHERE trust_id = ?1",
    "DELETE FROM documents WHERE trust_id = ?1",
    "DELETE FROM meeting_minutes WHERE trust_id = ?1",
    "DELETE FROM trust_clause_configs WHERE trust_id = ?1",
    "DELETE FROM audit_logs WHERE trust_id = ?1",
    "DELETE FROM trusts WHERE id = ?1",
};

Status run_with_id(sqlite::Connection &conn, std::string_view sql, const std::string &id) {
  auto statement = conn.prepare(sql);
  if (!statement)
    return fail(statement.error());
  statement->bind(1, id);
  auto done = statement->run();
  if (!done)
    return fail(done.error());
  return {};
}

template <class V>
Status update_column(sqlite::Connection &conn, std::string_view sql, const V &value,
                     const std::string &time, const std::string &id) {
  auto statement = conn.prepare(sql);
  if (!statement)
    return fail(statement.error());
  statement->bind_all(value, time, id);
  auto done = statement->run();
  if (!done)
    return fail(done.error());
  return {};
}

// The trust's texts as its reader takes them back; nothing is written when one is refused.
Status check_texts(std::initializer_list<std::pair<std::string_view, const std::string *>> texts) {
  for (const auto &[field, text] : texts) {
    if (text == nullptr)
      continue;
    if (auto ok = db::check_storable(field, db::ReadAs::text, db::StoredValue(*text)); !ok)
      return ok;
  }
  return {};
}

const std::string *present(const std::optional<std::string> &text) {
  return text ? &*text : nullptr;
}

} // namespace

Result<Trust> get_trust_internal(sqlite::Connection &conn, const std::string &id) {
  auto query = conn.prepare(store::select_sql<Trust>(" WHERE id = ?1"));
  if (!query)
    return fail(query.error());
  query->bind(1, id);
  return sqlite::query_one(*query, [](sqlite::Statement &row) { return read_row<Trust>(row); });
}

Result<std::vector<Trust>> read_all_trusts(sqlite::Connection &conn) {
  auto query = conn.prepare(store::select_sql<Trust>(" ORDER BY updated_at DESC"));
  if (!query)
    return fail(query.error());
  return read_rows<Trust>(*query);
}

Result<std::vector<Trust>> get_trusts(db::Database &db) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  return read_all_trusts(lock->conn());
}

Result<Trust> get_trust(db::Database &db, const std::string &id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  return get_trust_internal(lock->conn(), id);
}

Result<Trust> create_trust(db::Database &db, const std::string &name, const std::string &trust_type,
                           const std::optional<std::string> &state,
                           const std::optional<std::string> &effective_date) {
  auto now = timeutil::now_rfc3339();
  Trust trust;
  trust.id = new_uuid_v4();
  trust.name = name;
  trust.type = trust_type;
  trust.state = state;
  trust.created_at = now;
  trust.updated_at = now;
  trust.established_date = effective_date;
  trust.effective_date = effective_date;
  trust.is_draft = true;
  trust.is_encrypted = false;
  trust.trust_settings = kNewTrustSettings;
  trust.terms_notarized = false;
  if (auto ok = check_texts({{"name", &trust.name},
                             {"type", &trust.type},
                             {"state", present(trust.state)},
                             {"effective_date", present(trust.effective_date)}});
      !ok)
    return fail(ok.error());

  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto &conn = lock->conn();

  auto insert = conn.prepare(
      "INSERT INTO trusts (id, name, type, state, created_at, updated_at, established_date, "
      "is_draft, is_encrypted, effective_date, trust_settings) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
      "?7, ?8, ?9, ?10, ?11)");
  if (!insert)
    return fail(insert.error());
  insert->bind_all(trust.id, trust.name, trust.type, trust.state, trust.created_at,
                   trust.updated_at, trust.established_date, std::int64_t{1}, std::int64_t{0},
                   trust.effective_date, *trust.trust_settings);
  if (auto done = insert->run(); !done)
    return fail(done.error());

  // The trust stands without its clause configuration if storing it fails.
  auto clauses = default_clause_config_text(conn, trust.type);
  if (auto config =
          conn.prepare("INSERT INTO trust_clause_configs (trust_id, clauses) VALUES (?1, ?2)")) {
    config->bind_all(trust.id, clauses);
    support::best_effort(config->run(), "Storing the default clause configuration");
  }

  support::best_effort(services::AuditService::log(conn, trust.id, "create", "trust", trust.id,
                                                   fmt::format("Created trust: {}", trust.name)),
                       "Writing the audit record");
  return trust;
}

Result<Trust> update_trust(db::Database &db, const std::string &id, const TrustChanges &changes) {
  auto now = timeutil::now_rfc3339();
  if (auto ok = check_texts({{"name", present(changes.name)},
                             {"type", present(changes.trust_type)},
                             {"state", present(changes.state)},
                             {"effective_date", present(changes.effective_date)}});
      !ok)
    return fail(ok.error());
  {
    auto lock = db::lock(db);
    if (!lock)
      return fail(lock.error());
    auto &conn = lock->conn();
    // Each change commits on its own; the first failure ends the command with earlier ones kept.
    if (changes.name) {
      if (auto ok =
              update_column(conn, "UPDATE trusts SET name = ?1, updated_at = ?2 WHERE id = ?3",
                            *changes.name, now, id);
          !ok)
        return fail(ok.error());
    }
    if (changes.trust_type) {
      if (auto ok =
              update_column(conn, "UPDATE trusts SET type = ?1, updated_at = ?2 WHERE id = ?3",
                            *changes.trust_type, now, id);
          !ok)
        return fail(ok.error());
    }
    if (changes.state) {
      if (auto ok =
              update_column(conn, "UPDATE trusts SET state = ?1, updated_at = ?2 WHERE id = ?3",
                            *changes.state, now, id);
          !ok)
        return fail(ok.error());
    }
    if (changes.effective_date) {
      if (auto ok = update_column(conn,
                                  "UPDATE trusts SET effective_date = ?1, established_date = "
                                  "COALESCE(established_date, "
                                  "?1), updated_at = ?2 WHERE id = ?3",
                                  *changes.effective_date, now, id);
          !ok)
        return fail(ok.error());
    }
    if (changes.is_draft) {
      if (auto ok =
              update_column(conn, "UPDATE trusts SET is_draft = ?1, updated_at = ?2 WHERE id = ?3",
                            std::int64_t{*changes.is_draft ? 1 : 0}, now, id);
          !ok)
        return fail(ok.error());
    }
    support::best_effort(services::AuditService::log(conn, id, "update", "trust", id,
                                                     fmt::format("Updated trust: {}", id)),
                         "Writing the audit record");
  }
  return get_trust(db, id);
}

Status delete_trust(db::Database &db, const std::string &id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto &conn = lock->conn();
  auto transaction = sqlite::Transaction::begin(conn);
  if (!transaction)
    return fail(transaction.error());
  for (auto sql : kDeleteTrustStatements) {
    if (auto ok = run_with_id(conn, sql, id); !ok)
      return fail(rolled_back(conn, *transaction, ok.error()));
  }
  // A failed COMMIT is rolled back inside commit(), so no transaction is left open.
  return transaction->commit();
}

} // namespace vellacorde::commands
