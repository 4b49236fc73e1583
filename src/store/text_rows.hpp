#pragma once
// Partial reads whose columns are all texts: a row's first columns read as texts with NULL as the
// empty text, for statements that list their own columns.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// A text column; NULL reads as the empty text, any other storage class is an error.
Result<std::string> text_or_empty(const sqlite::Statement &row, int index);

// Reads `count` text columns from the start of the row.
Result<std::vector<std::string>> texts_of(const sqlite::Statement &row, int count);

// Prepares `sql`, binds `bound` to its parameters from ?1 on and gives each row's first
// `columns` texts. Any failure fails the whole read with the database's text.
Result<std::vector<std::vector<std::string>>> read_text_rows(sqlite::Connection &conn,
                                                             std::string_view sql,
                                                             const std::vector<std::string> &bound,
                                                             int columns);

// The first row's texts of `sql` with `param` bound to ?1, or nothing on no row or any failure.
std::optional<std::vector<std::string>> first_text_row(sqlite::Connection &conn,
                                                       std::string_view sql,
                                                       const std::string &param, int columns);
// The same for a statement that reads one text: the first row's.
std::optional<std::string> first_text(sqlite::Connection &conn, std::string_view sql,
                                      const std::string &param);

} // namespace vellacorde::store
