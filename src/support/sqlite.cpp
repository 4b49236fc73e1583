/*
 * Wraps SQLite's C handles in owning objects that report failures as Results. A Connection
 * prepares Statements; a Statement has its parameters bound, is stepped row by row or run to its
 * end, and its columns are read by type. Bind calls return the statement for chaining, so their
 * first failure is kept and comes out of the next step. The column readers check the storage class
 * instead of letting SQLite convert, and answer unreadable_row on a mismatch. A Transaction that
 * is not committed rolls back when it is destroyed.
 */
#include "support/sqlite.hpp"

#include <fmt/format.h>

#include <limits>

#include "support/best_effort.hpp"
#include "support/utf8.hpp"

namespace vellacorde::sqlite {

Connection &Connection::operator=(Connection &&other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  if (handle_ != nullptr) {
    // The v2 close accepts a connection that still has unfinalized statements: SQLite frees it
    // once the last of them is finalized.
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
  }
}

Result<Connection> Connection::open(const std::string &path, int flags) {
  sqlite3 *handle = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and has to be closed.
    // The text is copied first because it belongs to the handle.
    std::string message = handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    if (handle != nullptr)
      sqlite3_close_v2(handle);
    return fail(message);
  }
  return Connection(handle);
}

Status Connection::exec(std::string_view sql) {
  // sqlite3_exec reads up to a NUL, which a string_view need not have. It runs each statement in
  // the text in turn and, with no callback, discards their rows.
  std::string text(sql);
  char *error = nullptr;
  int rc = sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::string message = error != nullptr ? error : sqlite3_errmsg(handle_);
    sqlite3_free(error);
    return fail(message);
  }
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt *handle = nullptr;
  // The length is passed, so sql needs no closing NUL. With no tail pointer asked for, only the
  // first statement in sql is compiled.
  int rc = sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &handle, nullptr);
  if (rc != SQLITE_OK) {
    if (handle != nullptr)
      sqlite3_finalize(handle);
    return fail(sqlite3_errmsg(handle_));
  }
  return Statement(handle, handle_);
}

Status Connection::execute(std::string_view sql) {
  ASSIGN_OR_RETURN(auto statement, prepare(sql));
  auto done = statement.run();
  RETURN_IF_ERROR(done);
  return {};
}

std::int64_t Connection::changes() const { return sqlite3_changes64(handle_); }
bool Connection::in_transaction() const { return sqlite3_get_autocommit(handle_) == 0; }
std::string Connection::error_message() const { return sqlite3_errmsg(handle_); }

Statement &Statement::operator=(Statement &&other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr)
      sqlite3_finalize(handle_);
    // Taking the handle out of other leaves one owner, so it is finalized once. db_ is not owned:
    // it serves for error texts and change counts.
    handle_ = std::exchange(other.handle_, nullptr);
    db_ = other.db_;
    bind_error_ = std::move(other.bind_error_);
  }
  return *this;
}

Statement::~Statement() {
  if (handle_ != nullptr)
    sqlite3_finalize(handle_);
}

namespace {
// Keeps the first failure only, and copies its text at once, since the next SQLite call on the
// connection may overwrite it.
void note_bind(int rc, sqlite3 *db, std::optional<std::string> &error) {
  if (rc != SQLITE_OK && !error)
    error = sqlite3_errmsg(db);
}
} // namespace

Statement &Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the caller's text may go
  // away before the step.
  note_bind(
      sqlite3_bind_text64(handle_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
      db_, bind_error_);
  return *this;
}

Statement &Statement::bind(int index, const std::optional<std::string> &text) {
  return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

Statement &Statement::bind(int index, std::int64_t value) {
  note_bind(sqlite3_bind_int64(handle_, index, value), db_, bind_error_);
  return *this;
}

Statement &Statement::bind(int index, double value) {
  note_bind(sqlite3_bind_double(handle_, index, value), db_, bind_error_);
  return *this;
}

Statement &Statement::bind(int index, const std::optional<double> &value) {
  return value ? bind(index, *value) : bind_null(index);
}

Statement &Statement::bind(int index, const std::optional<std::int64_t> &value) {
  return value ? bind(index, *value) : bind_null(index);
}

Statement &Statement::bind(int index, const std::optional<bool> &value) {
  return value ? bind(index, *value) : bind_null(index);
}

Statement &Statement::bind_null(int index) {
  note_bind(sqlite3_bind_null(handle_, index), db_, bind_error_);
  return *this;
}

// True means a row is ready to read, false that the statement has finished. After a failed bind
// nothing is executed, so no statement runs with a parameter missing.
Result<bool> Statement::step() {
  if (bind_error_)
    return fail(*bind_error_);
  int rc = sqlite3_step(handle_);
  if (rc == SQLITE_ROW)
    return true;
  if (rc == SQLITE_DONE)
    return false;
  return fail(sqlite3_errmsg(db_));
}

Result<std::int64_t> Statement::run() {
  while (true) {
    ASSIGN_OR_RETURN(auto row, step());
    if (!row)
      break;
  }
  // SQLite keeps this count from the last INSERT, UPDATE or DELETE on the connection, so after any
  // other statement it is still the earlier one's.
  return sqlite3_changes64(db_);
}

void Statement::reset() {
  sqlite3_reset(handle_);
  // sqlite3_reset leaves the parameters bound; clearing them makes each NULL until bound again, so
  // no value carries over to the next run.
  sqlite3_clear_bindings(handle_);
  bind_error_.reset();
}

int Statement::column_count() const { return sqlite3_column_count(handle_); }
int Statement::column_type(int index) const { return sqlite3_column_type(handle_, index); }

std::string Statement::column_name(int index) const {
  const char *name = sqlite3_column_name(handle_, index);
  return name != nullptr ? name : "";
}

std::string_view storage_class_name(int sqlite_type) {
  switch (sqlite_type) {
  case SQLITE_NULL:
    return "Null";
  case SQLITE_INTEGER:
    return "Integer";
  case SQLITE_FLOAT:
    return "Real";
  case SQLITE_TEXT:
    return "Text";
  default:
    return "Blob";
  }
}

std::string Statement::type_error(int index) const {
  return fmt::format("Invalid column type {} at index: {}, name: {}",
                     storage_class_name(column_type(index)), index, column_name(index));
}

Result<std::string> Statement::text(int index) const {
  // This comes before sqlite3_column_text, which would turn a number into text and change what
  // column_type reports.
  if (column_type(index) != SQLITE_TEXT)
    return fail(ErrorCode::unreadable_row, type_error(index));
  const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(handle_, index));
  // The bytes are counted after the text is fetched, so the length fits its UTF-8 form and keeps
  // embedded NULs. The copy is needed because the next step or reset invalidates the pointer.
  std::string value(bytes, static_cast<std::size_t>(sqlite3_column_bytes(handle_, index)));
  if (auto bad = utf8::first_invalid(value)) {
    return fail(ErrorCode::unreadable_row,
                fmt::format("Conversion error from type Text at index: {}, {}", index,
                            utf8::describe_error(value, *bad)));
  }
  return value;
}

Result<std::optional<std::string>> Statement::optional_text(int index) const {
  if (column_type(index) == SQLITE_NULL)
    return std::optional<std::string>();
  ASSIGN_OR_RETURN(auto value, text(index));
  return std::optional<std::string>(std::move(value));
}

Result<std::int64_t> Statement::int64(int index) const {
  if (column_type(index) != SQLITE_INTEGER)
    return fail(ErrorCode::unreadable_row, type_error(index));
  return static_cast<std::int64_t>(sqlite3_column_int64(handle_, index));
}

Result<std::int32_t> Statement::int32(int index) const {
  ASSIGN_OR_RETURN(auto value, int64(index));
  // 2147483648 is refused here; the cast alone would make it -2147483648.
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return fail(ErrorCode::unreadable_row,
                fmt::format("Integer {} out of range at index {}", value, index));
  }
  return static_cast<std::int32_t>(value);
}

Result<std::optional<std::int32_t>> Statement::optional_int32(int index) const {
  if (column_type(index) == SQLITE_NULL)
    return std::optional<std::int32_t>();
  ASSIGN_OR_RETURN(auto value, int32(index));
  return std::optional<std::int32_t>(value);
}

Result<double> Statement::real(int index) const {
  int type = column_type(index);
  if (type == SQLITE_FLOAT)
    return sqlite3_column_double(handle_, index);
  // A whole number may be stored as an integer where the column has no REAL affinity, so 3 reads
  // as 3.0. Beyond 2^53 the result may be rounded.
  if (type == SQLITE_INTEGER)
    return static_cast<double>(sqlite3_column_int64(handle_, index));
  return fail(ErrorCode::unreadable_row, type_error(index));
}

Result<std::optional<double>> Statement::optional_real(int index) const {
  if (column_type(index) == SQLITE_NULL)
    return std::optional<double>();
  ASSIGN_OR_RETURN(auto value, real(index));
  return std::optional<double>(value);
}

Result<bool> Statement::boolean(int index) const {
  ASSIGN_OR_RETURN(auto value, int64(index));
  return value != 0;
}

Result<std::optional<bool>> Statement::optional_bool(int index) const {
  if (column_type(index) == SQLITE_NULL)
    return std::optional<bool>();
  ASSIGN_OR_RETURN(auto value, boolean(index));
  return std::optional<bool>(value);
}

// The transaction keeps the connection's address, so the connection must neither be moved nor
// destroyed before it finishes. If begin_sql fails, no Transaction exists and nothing is rolled
// back.
Result<Transaction> Transaction::begin(Connection &conn, std::string_view begin_sql) {
  auto started = conn.exec(begin_sql);
  RETURN_IF_ERROR(started);
  return Transaction(&conn);
}

Transaction::~Transaction() { rollback(); }

Status Transaction::commit() {
  if (conn_ == nullptr)
    return fail("transaction already finished");
  auto done = conn_->exec("COMMIT");
  if (!done) {
    // A COMMIT refused because the database is busy leaves the transaction open, so it is ended
    // here. done already holds the COMMIT's error, which the rollback cannot replace.
    rollback();
    return done;
  }
  conn_ = nullptr;
  return {};
}

void Transaction::rollback() {
  if (conn_ == nullptr)
    return;
  // Some errors, such as a full disk, can make SQLite roll back by itself, and a second ROLLBACK
  // would then fail. The destructor cannot return an error, so a failure here goes to best_effort.
  if (conn_->in_transaction())
    support::best_effort(conn_->exec("ROLLBACK"), "Rolling back a transaction");
  conn_ = nullptr;
}

} // namespace vellacorde::sqlite
