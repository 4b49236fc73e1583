#include "commands/clause_working_copy.hpp"

#include "services/terms_service.hpp"
#include "store/statements.hpp"
#include "support/best_effort.hpp"
#include "support/json.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

namespace vellacorde::commands {
namespace {

// The newest copy; equal times fall back to the later save.
std::optional<std::string> newest_copy(sqlite::Connection &conn, const std::string &trust_id) {
  auto statement = conn.prepare("SELECT clauses FROM trust_clause_configs_temp WHERE trust_id = ? "
                                "ORDER BY created_at DESC, rowid DESC LIMIT 1");
  if (!statement)
    return std::nullopt;
  statement->bind(1, trust_id);
  auto text = sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.text(0); });
  if (!text)
    return std::nullopt;
  return std::move(*text);
}

Result<std::int32_t> read_count(sqlite::Connection &conn, std::string_view sql,
                                const std::optional<std::string> &parameter) {
  auto statement = conn.prepare(sql);
  if (!statement)
    return fail(statement.error());
  if (parameter)
    statement->bind(1, *parameter);
  return sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.int32(0); });
}

Status move_copy_into_place(sqlite::Connection &conn, const std::string &trust_id,
                            const std::string &clauses) {
  auto transaction = sqlite::Transaction::begin(conn);
  if (!transaction)
    return fail(transaction.error());
  if (auto done = store::insert_row(conn, store::ClauseConfiguration{trust_id, clauses},
                                    store::OnConflict::replace);
      !done)
    return done;
  auto remove = conn.prepare("DELETE FROM trust_clause_configs_temp WHERE trust_id = ?");
  if (!remove)
    return fail(remove.error());
  remove->bind(1, trust_id);
  if (auto done = remove->run(); !done)
    return fail(done.error());
  return transaction->commit();
}

} // namespace

Result<bool> check_temp_exists(db::Database &db, const std::string &trust_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto table = read_count(lock->conn(),
                          "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND "
                          "name='trust_clause_configs_temp'",
                          std::nullopt);
  if (!table || *table == 0)
    return false;
  auto copies = read_count(
      lock->conn(), "SELECT COUNT(*) FROM trust_clause_configs_temp WHERE trust_id = ?", trust_id);
  if (!copies)
    return fail(copies.error());
  return *copies > 0;
}

Result<std::string> get_temp_clause_configs(db::Database &db, const std::string &trust_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto copy = newest_copy(lock->conn(), trust_id);
  return compact(Json{{"clauses", copy ? Json(*copy) : Json(nullptr)}});
}

Status save_temp_clause_configs(db::Database &db, const std::string &trust_id,
                                const std::string &clauses) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto statement =
      lock->conn().prepare("INSERT OR REPLACE INTO trust_clause_configs_temp (id, trust_id, "
                           "clauses, created_at) VALUES (?, ?, ?, ?)");
  if (!statement)
    return fail(statement.error());
  statement->bind_all(new_uuid_v4(), trust_id, clauses, timeutil::now_rfc3339());
  if (auto done = statement->run(); !done)
    return fail(done.error());
  return {};
}

Status flush_temp_to_final(db::Database &db, const std::string &trust_id) {
  auto regenerate = false;
  {
    auto lock = db::lock(db);
    if (!lock)
      return fail(lock.error());
    auto copy = newest_copy(lock->conn(), trust_id);
    if (!copy)
      return {};
    if (auto moved = move_copy_into_place(lock->conn(), trust_id, *copy); !moved)
      return moved;
    auto flag = read_count(
        lock->conn(), "SELECT COALESCE(auto_regenerate, 1) FROM trusts WHERE id = ?", trust_id);
    if (!flag)
      return fail(flag.error());
    regenerate = *flag == 1;
  }
  if (!regenerate)
    return {};
  // The lock is released after the move and taken again for the regeneration.
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  // A failed regeneration leaves the terms as they were; the command still succeeds.
  support::best_effort(services::check_and_regenerate(lock->conn(), trust_id),
                       "Regenerating the terms");
  return {};
}

} // namespace vellacorde::commands
