/*
 * Builds insert texts from a column table and binds single variant values. Parameters are numbered
 * over the written columns only, which is the order bind_row follows, so both must skip the same
 * columns.
 */
#include "store/statements.hpp"

#include <fmt/format.h>

#include <variant>

namespace vellacorde::store {

void bind_value(sqlite::Statement &statement, int index, const Value &value) {
  std::visit(
      [&](const auto &v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          statement.bind_null(index);
        else
          statement.bind(index, v);
      },
      value);
}

std::string placeholders(int from, int count) {
  std::string out;
  // From 3 with a count of 2 this gives "?3, ?4"; a count of 0 gives an empty text.
  for (int i = 0; i < count; ++i)
    out += fmt::format("{}?{}", i == 0 ? "" : ", ", from + i);
  return out;
}

std::string insert_sql(const TableInfo &table, OnConflict on_conflict) {
  std::string names;
  std::string updates; // "column = excluded.column" for every written column but the key
  int count = 0;
  for (const auto &c : table.columns) {
    if (!c.written)
      continue;
    names += fmt::format("{}{}", count == 0 ? "" : ", ", c.column);
    // The key is told apart by its address as the front column, not by its name.
    if (&c != &table.columns.front())
      updates += fmt::format("{0}{1} = excluded.{1}", updates.empty() ? "" : ", ", c.column);
    ++count;
  }
  // Indexed by the enum's value, so the order must follow OnConflict; update takes the plain verb
  // and gets its clause below.
  constexpr std::string_view verbs[] = {"INSERT", "INSERT OR IGNORE", "INSERT OR REPLACE",
                                        "INSERT"};
  auto sql = fmt::format("{} INTO {} ({}) VALUES ({})", verbs[static_cast<int>(on_conflict)],
                         table.name, names, placeholders(1, count));
  if (on_conflict == OnConflict::update)
    sql += fmt::format(" ON CONFLICT({}) DO UPDATE SET {}", table.columns.front().column, updates);
  return sql;
}

} // namespace vellacorde::store
