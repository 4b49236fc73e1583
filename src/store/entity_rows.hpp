#pragma once
// The rows of the kinds of record attached to a trust, one table each: reading a trust's
// rows, and inserting, updating and deleting one record. The statements are built once from the
// record's column table; no input reaches SQL text. All of them run on a connection whose lock
// the caller holds.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/record_columns.hpp"
#include "store/records.hpp"
#include "store/statements.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// A record kind the record commands write, by its entity type ("grantor", ...).
struct EntityTable {
  std::string_view type;
  const TableInfo *table;
  // Every column a create writes, in declared order: the id, the trust, the name, the columns
  // fed from the record's data, the two stamps. Columns the record commands leave alone (a
  // document's hash and notarization) are not among them.
  std::vector<const ColumnInfo *> insert_columns;
  // The columns an update may change, in declared order: the name and the data columns.
  std::vector<const ColumnInfo *> update_columns;
  // Rows that refer to the record, deleted before it (?1 is the record's id).
  std::vector<std::string> dependents;

  std::string insert_sql;
  std::string update_sql;
  std::string exists_sql;
  std::string delete_sql;
};

// The entity table of `type`, or null for a type the record commands do not know.
const EntityTable *entity_table(std::string_view type);

// Stores a new row; `values` holds one value for each of the table's insert columns.
Status insert_entity_row(sqlite::Connection &conn, const EntityTable &table,
                         std::span<const Value> values);

// Changes the row `id` of the trust `trust_id`: each update column whose entry in `changes` holds
// a value takes it, the others keep theirs; `updated_at` becomes `time`.
Status update_entity_row(sqlite::Connection &conn, const EntityTable &table, const std::string &id,
                         const std::string &trust_id, std::span<const std::optional<Value>> changes,
                         const std::string &time);

// Passes when the record `id` belongs to the trust `trust_id`, else "Query returned no rows".
Status require_entity_row(sqlite::Connection &conn, const EntityTable &table, const std::string &id,
                          const std::string &trust_id);

// Deletes the record `id` after the rows that refer to it.
Status delete_entity_row(sqlite::Connection &conn, const EntityTable &table, const std::string &id);

// A trust's rows of record kind R in insertion order, every column in declared order.
template <class R> std::string_view by_trust_sql() {
  static const std::string sql = select_sql<R>(" WHERE trust_id = ?1");
  return sql;
}

// Hands each of the trust's rows of kind R, as stored, to `each` (which returns a Status); the
// first row that cannot be read, or that `each` refuses, ends the walk with its error.
template <class R, class Each>
Status for_each_by_trust(sqlite::Connection &conn, const std::string &trust_id, Each &&each) {
  ASSIGN_OR_RETURN(auto query, conn.prepare(by_trust_sql<R>()));
  query.bind(1, trust_id);
  while (true) {
    ASSIGN_OR_RETURN(auto row, query.step());
    if (!row)
      return {};
    ASSIGN_OR_RETURN(auto record, read_row<R>(query));
    RETURN_IF_ERROR(each(std::move(record)));
  }
}

// The trust's rows of kind R as stored.
template <class R>
Result<std::vector<R>> read_by_trust(sqlite::Connection &conn, const std::string &trust_id) {
  ASSIGN_OR_RETURN(auto query, conn.prepare(by_trust_sql<R>()));
  query.bind(1, trust_id);
  return read_rows<R>(query);
}

// The trust and all its lists as stored (protected fields not decrypted); the first failure
// fails the whole read with its conversion text.
Result<EntityResponse> read_trust_records(sqlite::Connection &conn, const std::string &trust_id);

} // namespace vellacorde::store
