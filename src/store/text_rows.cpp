/*
 * Reads the leading columns of a row as texts, with two ways of reporting failure. text_or_empty
 * converts one column and texts_of repeats it across a row. On top of them, read_text_rows passes
 * any error on, while first_text_row and first_text turn it into nullopt, so their callers cannot
 * tell a missing row from a failed read.
 */
#include "store/text_rows.hpp"

namespace vellacorde::store {

Result<std::string> text_or_empty(const sqlite::Statement &row, int index) {
  ASSIGN_OR_RETURN(auto value, row.optional_text(index));
  return value.value_or(std::string());
}

Result<std::vector<std::string>> texts_of(const sqlite::Statement &row, int count) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    ASSIGN_OR_RETURN(auto value, text_or_empty(row, i));
    out.push_back(std::move(value));
  }
  return out;
}

Result<std::vector<std::vector<std::string>>> read_text_rows(sqlite::Connection &conn,
                                                             std::string_view sql,
                                                             const std::vector<std::string> &bound,
                                                             int columns) {
  ASSIGN_OR_RETURN(auto statement, conn.prepare(sql));
  // SQLite numbers parameters from 1, so bound[0] goes to ?1 and bound[2] to ?3.
  for (std::size_t i = 0; i < bound.size(); ++i)
    statement.bind(static_cast<int>(i + 1), bound[i]);
  return sqlite::read_all(
      statement, [columns](const sqlite::Statement &row) { return texts_of(row, columns); });
}

std::optional<std::vector<std::string>> first_text_row(sqlite::Connection &conn,
                                                       std::string_view sql,
                                                       const std::string &param, int columns) {
  auto statement = conn.prepare(sql);
  if (!statement)
    return std::nullopt;
  statement->bind(1, param);
  auto row = statement->step();
  // The first test catches a failed step, the second a step that found no row.
  if (!row || !*row)
    return std::nullopt;
  auto values = texts_of(*statement, columns);
  if (!values)
    return std::nullopt;
  return std::move(*values);
}

std::optional<std::string> first_text(sqlite::Connection &conn, std::string_view sql,
                                      const std::string &param) {
  auto row = first_text_row(conn, sql, param, 1);
  if (!row)
    return std::nullopt;
  // One column was asked for, so index 0 exists; a NULL there arrives as the empty text, not as
  // nullopt.
  return std::move((*row)[0]);
}

} // namespace vellacorde::store
