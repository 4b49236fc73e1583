#include "commands/clauses.hpp"

namespace vellacorde::commands {

Result<Json> get_templates(db::Database &db) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  // rowid order is the order in which the templates were added.
  auto statement = lock->conn().prepare(
      "SELECT id, name, description, type, default_terms, required_fields, category "
      "FROM templates ORDER BY rowid");
  if (!statement)
    return fail(statement.error());
  static constexpr const char *kTextKeys[] = {"id",   "name",          "description",
                                              "type", "default_terms", "required_fields"};
  Json list = Json::array();
  while (true) {
    auto row = statement->step();
    if (!row)
      return fail(row.error());
    if (!*row)
      break;
    Json item = Json::object();
    for (int i = 0; i < 6; ++i) {
      auto value = statement->text(i);
      if (!value)
        return fail(value.error());
      item[kTextKeys[i]] = std::move(*value);
    }
    auto category = statement->optional_text(6);
    if (!category)
      return fail(category.error());
    item["category"] = *category ? Json(**category) : Json(nullptr);
    list.push_back(std::move(item));
  }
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
  auto insert = conn.prepare("INSERT INTO trust_clause_configs (trust_id, clauses) SELECT id, ?1 "
                             "FROM trusts WHERE id = ?2");
  if (!insert)
    return fail(insert.error());
  insert->bind_all(clauses, trust_id);
  auto inserted = insert->run();
  if (!inserted)
    return fail(inserted.error());
  return {};
}

} // namespace vellacorde::commands
