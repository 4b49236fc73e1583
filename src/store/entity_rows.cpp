/*
 * Builds the SQL of each entity table from its column table and runs it for one record at a time.
 * A caller looks up the EntityTable by type and hands it to the insert, update, check or delete;
 * values are bound by position, so they must follow insert_columns or update_columns. The delete
 * matches the id alone, and require_entity_row is what ties an id to a trust. A separate path
 * reads a trust together with its record lists.
 */
#include "store/entity_rows.hpp"

#include <fmt/format.h>

#include "store/trust_rows.hpp"

namespace vellacorde::store {
namespace {

EntityTable make_table(const TableInfo &info) {
  // The entry keeps pointers to info and to its columns, so info must outlive it; the ones passed
  // in by tables() are static constants.
  EntityTable t{info.entity_type, &info, {}, {}, {}, {}, {}, {}, {}};
  for (const auto &c : info.columns) {
    if (!c.written)
      continue;
    t.insert_columns.push_back(&c);
    // The id, the trust and the creation time stay as inserted, and updated_at is set on its own
    // at the end of the UPDATE, so none of them gets a flag.
    if (c.column != "id" && c.column != "trust_id" && c.column != "created_at" &&
        c.column != "updated_at")
      t.update_columns.push_back(&c);
  }
  for (const auto &rows : info.deleted_with)
    t.dependents.push_back(fmt::format("DELETE FROM {} WHERE {} = ?1", rows.table, rows.column));
  t.insert_sql = insert_sql(info);

  // Each column takes its new value only when it was sent: ?flag is 1 or 0.
  std::string sets;
  int p = 1;
  // With just two columns, name and role, the flags are ?1 and ?3 and the values ?2 and ?4; that
  // leaves p at 5, so updated_at is ?5, id ?6 and trust_id ?7.
  for (const auto *c : t.update_columns) {
    sets += fmt::format("{0} = CASE WHEN ?{1} THEN ?{2} ELSE {0} END, ", c->column, p, p + 1);
    p += 2;
  }
  t.update_sql = fmt::format("UPDATE {} SET {}updated_at = ?{} WHERE id = ?{} AND trust_id = ?{}",
                             info.name, sets, p, p + 1, p + 2);
  t.exists_sql = fmt::format("SELECT 1 FROM {} WHERE id = ?1 AND trust_id = ?2", info.name);
  t.delete_sql = fmt::format("DELETE FROM {} WHERE id = ?1", info.name);
  return t;
}

// Built on first use and not changed afterwards, so the pointers that entity_table hands out stay
// valid while the program runs.
const std::vector<EntityTable> &tables() {
  static const std::vector<EntityTable> all = [] {
    std::vector<EntityTable> t;
    for_each_record_list([&](const auto &list) {
      using R = typename std::decay_t<decltype(list)>::Record;
      t.push_back(make_table(table_of<R>()));
    });
    return t;
  }();
  return all;
}

} // namespace

const EntityTable *entity_table(std::string_view type) {
  for (const auto &t : tables()) {
    if (t.type == type)
      return &t;
  }
  return nullptr;
}

Status insert_entity_row(sqlite::Connection &conn, const EntityTable &table,
                         std::span<const Value> values) {
  ASSIGN_OR_RETURN(auto insert, conn.prepare(table.insert_sql));
  int p = 1;
  for (const auto &value : values)
    bind_value(insert, p++, value);
  RETURN_IF_ERROR(insert.run());
  return {};
}

Status update_entity_row(sqlite::Connection &conn, const EntityTable &table, const std::string &id,
                         const std::string &trust_id, std::span<const std::optional<Value>> changes,
                         const std::string &time) {
  ASSIGN_OR_RETURN(auto update, conn.prepare(table.update_sql));
  int p = 1;
  for (const auto &change : changes) {
    update.bind(p++, change.has_value());
    // An entry that was not sent still uses up its two parameters, with an empty value that the
    // CASE ignores; skipping it would shift the later ones.
    bind_value(update, p++, change ? *change : Value{});
  }
  update.bind(p++, time);
  update.bind(p++, id);
  update.bind(p, trust_id);
  RETURN_IF_ERROR(update.run());
  return {};
}

Status require_entity_row(sqlite::Connection &conn, const EntityTable &table, const std::string &id,
                          const std::string &trust_id) {
  ASSIGN_OR_RETURN(auto query, conn.prepare(table.exists_sql));
  query.bind_all(id, trust_id);
  ASSIGN_OR_RETURN(auto row, query.step());
  if (!row)
    return fail(ErrorCode::not_found, sqlite::kNoRows);
  return {};
}

Status delete_entity_row(sqlite::Connection &conn, const EntityTable &table,
                         const std::string &id) {
  // No transaction is opened here, so if a statement fails, undoing the deletions before it is up
  // to the caller's transaction.
  for (const auto &sql : table.dependents) {
    RETURN_IF_ERROR(run_statement(conn, sql, id));
  }
  return run_statement(conn, table.delete_sql, id);
}

Result<EntityResponse> read_trust_records(sqlite::Connection &conn, const std::string &trust_id) {
  EntityResponse out;
  ASSIGN_OR_RETURN(auto trust, read_trust(conn, trust_id));
  out.trust = std::move(trust);
  // Lists in reply order; the first failure drops everything read so far.
  Status ok;
  for_each_record_list([&](const auto &list) {
    using R = typename std::decay_t<decltype(list)>::Record;
    // After a failure the remaining lists are passed over without a query, so ok keeps the first
    // error.
    if (!ok)
      return;
    ok = read_by_trust<R>(conn, trust_id).map([&](std::vector<R> &&rows) {
      out.*(list.member) = std::move(rows);
    });
  });
  RETURN_IF_ERROR(ok);
  return out;
}

} // namespace vellacorde::store
