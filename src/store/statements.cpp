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
  for (int i = 0; i < count; ++i)
    out += fmt::format("{}?{}", i == 0 ? "" : ", ", from + i);
  return out;
}

std::string insert_sql(const TableInfo &table) {
  std::string names;
  int count = 0;
  for (const auto &c : table.columns) {
    if (!c.written)
      continue;
    names += fmt::format("{}{}", count == 0 ? "" : ", ", c.column);
    ++count;
  }
  return fmt::format("INSERT INTO {} ({}) VALUES ({})", table.name, names, placeholders(1, count));
}

} // namespace vellacorde::store
