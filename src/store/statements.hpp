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
  auto statement = conn.prepare(sql);
  if (!statement)
    return fail(statement.error());
  statement->bind_all(args...);
  if (auto done = statement->run(); !done)
    return fail(done.error());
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

// "INSERT INTO <table> (<every written column in declared order>) VALUES (?1, …)".
std::string insert_sql(const TableInfo &table);

// Stores `record` as a new row of its table, every written column from its field.
template <class R> Status insert_row(sqlite::Connection &conn, const R &record) {
  static const std::string sql = insert_sql(*find_table(Table<R>::name));
  auto statement = conn.prepare(sql);
  if (!statement)
    return fail(statement.error());
  int index = 0;
  for_each_column<R>([&](const auto &c) {
    if (c.written)
      bind_field(*statement, ++index, record.*(c.member));
  });
  if (auto done = statement->run(); !done)
    return fail(done.error());
  return {};
}

} // namespace vellacorde::store
