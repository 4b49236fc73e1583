#include "commands/clauses.hpp"

#include "store/records.hpp"
#include "store/statements.hpp"

namespace vellacorde::commands {
namespace {

Result<bool> trust_exists(sqlite::Connection &conn, const std::string &trust_id) {
  auto query = conn.prepare("SELECT 1 FROM trusts WHERE id = ?1");
  if (!query)
    return fail(query.error());
  query->bind(1, trust_id);
  return query->step();
}

} // namespace

Result<Json> get_templates(db::Database &db) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  // rowid order is the order in which the templates were added.
  static const std::string sql = store::select_sql<store::ClauseTemplate>(" ORDER BY rowid");
  auto statement = lock->conn().prepare(sql);
  if (!statement)
    return fail(statement.error());
  auto templates = store::read_rows<store::ClauseTemplate>(*statement);
  if (!templates)
    return fail(templates.error());
  Json list = Json::array();
  for (const auto &entry : *templates)
    list.push_back(store::value_form(entry));
  return list;
}

Result<std::string> get_trust_clause_configs(db::Database &db, const std::string &trust_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto statement =
      lock->conn().prepare("SELECT clauses FROM trust_clause_configs WHERE trust_id = ?");
  if (!statement)
    return fail(statement.error());
  statement->bind(1, trust_id);
  auto clauses = sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.text(0); });
  if (!clauses) {
    // Only a missing row means "no configuration yet"; any other failure must not look like
    // one, or the clause editor would save its default over the real configuration.
    if (clauses.error() != sqlite::kNoRows)
      return fail(clauses.error());
    clauses = std::string("[]");
  }
  return compact(Json{{"clauses", std::move(*clauses)}});
}

Status save_trust_clause_configs(db::Database &db, const std::string &trust_id,
                                 const std::string &clauses) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto &conn = lock->conn();
  auto update = conn.prepare("UPDATE trust_clause_configs SET clauses = ? WHERE trust_id = ?");
  if (!update)
    return fail(update.error());
  update->bind_all(clauses, trust_id);
  auto changed = update->run();
  if (!changed)
    return fail(changed.error());
  if (*changed > 0)
    return {};
  // No row yet: create it, but only for a trust that exists.
  auto exists = trust_exists(conn, trust_id);
  if (!exists)
    return fail(exists.error());
  if (!*exists)
    return {};
  return store::insert_row(conn, store::ClauseConfiguration{trust_id, clauses});
}

} // namespace vellacorde::commands
