#pragma once
// A thin RAII layer over the SQLite C API. It owns the database layer's error texts:
// SQLite's own message for a refused statement, "Query returned no rows" for a
// single-row read that finds none, and the typed-read conversion texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "support/result.hpp"

namespace vellacorde::sqlite {

inline constexpr const char *kNoRows = "Query returned no rows";

class Statement;

class Connection {
public:
  Connection() = default;
  explicit Connection(sqlite3 *handle) : handle_(handle) {}
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;
  Connection(Connection &&other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Connection &operator=(Connection &&other) noexcept;
  ~Connection();

  // Opens with the given sqlite3_open_v2 flags; the error is SQLite's message.
  static Result<Connection> open(const std::string &path, int flags);

  // Runs a batch of statements; stops at the first that fails.
  Status exec(std::string_view sql);
  Result<Statement> prepare(std::string_view sql);
  // Prepares, binds nothing, steps to the end: for single statements without parameters.
  Status execute(std::string_view sql);

  std::int64_t changes() const;
  bool in_transaction() const;
  std::string error_message() const;
  sqlite3 *raw() const { return handle_; }
  void close();

private:
  sqlite3 *handle_ = nullptr;
};

class Statement {
public:
  Statement() = default;
  Statement(sqlite3_stmt *handle, sqlite3 *db) : handle_(handle), db_(db) {}
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;
  Statement(Statement &&other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)), db_(other.db_) {}
  Statement &operator=(Statement &&other) noexcept;
  ~Statement();

  // Parameters count from 1, as in SQL's "?1".
  Statement &bind(int index, std::string_view text);
  Statement &bind(int index, const char *text) { return bind(index, std::string_view(text)); }
  Statement &bind(int index, const std::string &text) {
    return bind(index, std::string_view(text));
  }
  Statement &bind(int index, const std::optional<std::string> &text);
  Statement &bind(int index, std::int64_t value);
  Statement &bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement &bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement &bind(int index, double value);
  Statement &bind(int index, const std::optional<double> &value);
  Statement &bind(int index, const std::optional<std::int64_t> &value);
  Statement &bind(int index, const std::optional<bool> &value);
  Statement &bind_null(int index);

  // Binds each argument in turn from parameter 1.
  template <class... Args> Statement &bind_all(const Args &...args) {
    int index = 0;
    (bind(++index, args), ...);
    return *this;
  }

  // true: a row is ready; false: done. A bind error found earlier is reported here.
  Result<bool> step();
  // Steps to the end; returns the number of changed rows.
  Result<std::int64_t> run();
  void reset();

  int column_count() const;
  int column_type(int index) const; // SQLITE_INTEGER, ...
  std::string column_name(int index) const;

  // Typed reads with the conversion texts that name the column.
  Result<std::string> text(int index) const;
  Result<std::optional<std::string>> optional_text(int index) const;
  Result<std::int64_t> int64(int index) const;
  Result<std::int32_t> int32(int index) const;
  Result<std::optional<std::int32_t>> optional_int32(int index) const;
  Result<std::optional<double>> optional_real(int index) const;
  Result<double> real(int index) const;
  Result<std::optional<bool>> optional_bool(int index) const;
  Result<bool> boolean(int index) const;

  sqlite3_stmt *raw() const { return handle_; }

private:
  std::string type_error(int index) const;
  sqlite3_stmt *handle_ = nullptr;
  sqlite3 *db_ = nullptr;
  std::optional<std::string> bind_error_;
};

// Runs a query that must give one row and hands the row to `read`; no row gives kNoRows.
template <class Read>
auto query_one(Statement &statement, Read &&read) -> decltype(read(statement)) {
  ASSIGN_OR_RETURN(auto row, statement.step());
  if (!row)
    return fail(ErrorCode::not_found, kNoRows);
  return read(statement);
}

// Steps a prepared, bound statement to its end, calling `on_row` (which answers a Status) at
// each row; a failing step, or a row `on_row` refuses, ends the walk with that error.
template <class OnRow> Status for_each_row(Statement &statement, OnRow &&on_row) {
  while (true) {
    ASSIGN_OR_RETURN(auto more, statement.step());
    if (!more)
      return {};
    RETURN_IF_ERROR(on_row());
  }
}

// Every row of a prepared, bound statement, each handed to `read` (which answers a Result);
// a failing step or a row `read` refuses fails the whole list.
template <class Read>
auto read_all(Statement &statement, Read &&read)
    -> Result<std::vector<typename std::decay_t<decltype(read(statement))>::value_type>> {
  std::vector<typename std::decay_t<decltype(read(statement))>::value_type> rows;
  RETURN_IF_ERROR(for_each_row(statement, [&]() -> Status {
    ASSIGN_OR_RETURN(auto row, read(statement));
    rows.push_back(std::move(row));
    return {};
  }));
  return rows;
}

// Every row of a prepared, bound statement that `read` accepts (it answers a Result or an
// optional); a row it cannot read is passed over, a failing step fails the list.
template <class Read>
auto read_all_skipping(Statement &statement, Read &&read)
    -> Result<std::vector<typename std::decay_t<decltype(read(statement))>::value_type>> {
  std::vector<typename std::decay_t<decltype(read(statement))>::value_type> rows;
  RETURN_IF_ERROR(for_each_row(statement, [&]() -> Status {
    if (auto row = read(statement))
      rows.push_back(std::move(*row));
    return {};
  }));
  return rows;
}

// Every row of `sql` (its one parameter bound to `param`) that `read` accepts; a row it cannot
// read is passed over, a failing query fails.
template <class Row, class Read>
Result<std::vector<Row>> read_rows_skipping(Connection &conn, std::string_view sql,
                                            const std::string &param, Read &&read) {
  ASSIGN_OR_RETURN(auto query, conn.prepare(sql));
  query.bind(1, param);
  return read_all_skipping(query, read);
}

// A transaction that rolls back unless committed. A failed COMMIT is rolled back too,
// so no later statement runs inside a forgotten transaction.
class Transaction {
public:
  static Result<Transaction> begin(Connection &conn, std::string_view begin_sql = "BEGIN");
  Transaction(Transaction &&other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;
  Transaction &operator=(Transaction &&) = delete;
  ~Transaction();
  Status commit();
  void rollback();

private:
  explicit Transaction(Connection *conn) : conn_(conn) {}
  Connection *conn_ = nullptr;
};

// Storage class names as the conversion texts print them ("Null", "Integer", ...).
std::string_view storage_class_name(int sqlite_type);

} // namespace vellacorde::sqlite
