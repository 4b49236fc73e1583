#pragma once
// Writing rows: one statement run with bound parameters, and a record stored through its column
// table. Every statement text is fixed or built from the column tables; values are only bound.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "db/storable.hpp"
#include "store/record_columns.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// A column value as it is bound: NULL, TEXT, REAL or INTEGER.
using Value = db::StoredValue;

// Prepares `sql`, binds `args` from ?1 on and steps it to the end.
template <class... Args>
Status run_statement(sqlite::Connection &conn, std::string_view sql, const Args &...args) {
  ASSIGN_OR_RETURN(auto statement, conn.prepare(sql));
  statement.bind_all(args...);
  RETURN_IF_ERROR(statement.run());
  return {};
}

void bind_value(sqlite::Statement &statement, int index, const Value &value);

// Binds a record field: an absent value as NULL, a flag as 1 or 0.
template <class T> void bind_field(sqlite::Statement &statement, int index, const T &value) {
  if constexpr (std::is_same_v<T, std::optional<std::int32_t>>) {
    if (value)
      statement.bind(index, static_cast<std::int64_t>(*value));
    else
      statement.bind_null(index);
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    statement.bind(index, static_cast<std::int64_t>(value));
  } else {
    statement.bind(index, value);
  }
}

// "?1, ?2, …" for `count` parameters from `from` on.
std::string placeholders(int from, int count);

// What an insert does with a row whose key is already stored: fail with the constraint error,
// keep the stored row, replace the stored row, or change only the written columns of the stored
// row (the key being the table's first column) and leave its other columns as they are.
enum class OnConflict { fail, ignore, replace, update };

// "INSERT INTO <table> (<every written column in declared order>) VALUES (?1, …)", with the
// clause for `on_conflict`.
std::string insert_sql(const TableInfo &table, OnConflict on_conflict = OnConflict::fail);
template <class R> const std::string &insert_sql(OnConflict on_conflict = OnConflict::fail) {
  static const std::string sqls[] = {insert_sql(*find_table(Table<R>::name), OnConflict::fail),
                                     insert_sql(*find_table(Table<R>::name), OnConflict::ignore),
                                     insert_sql(*find_table(Table<R>::name), OnConflict::replace),
                                     insert_sql(*find_table(Table<R>::name), OnConflict::update)};
  return sqls[static_cast<int>(on_conflict)];
}

// Binds every written column of `record`, from ?1 on, to a statement of insert_sql<R>.
template <class R> void bind_row(sqlite::Statement &statement, const R &record) {
  int index = 0;
  for_each_column<R>([&](const auto &c) {
    if (c.written)
      bind_field(statement, ++index, record.*(c.member));
  });
}

// Stores `record` as a row of its table, every written column from its field.
template <class R>
Status insert_row(sqlite::Connection &conn, const R &record,
                  OnConflict on_conflict = OnConflict::fail) {
  ASSIGN_OR_RETURN(auto statement, conn.prepare(insert_sql<R>(on_conflict)));
  bind_row(statement, record);
  RETURN_IF_ERROR(statement.run());
  return {};
}

} // namespace vellacorde::store
