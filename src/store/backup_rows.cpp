#include "store/backup_rows.hpp"

#include <fmt/format.h>

#include <string_view>

#include "store/clause_rows.hpp"
#include "store/statements.hpp"

namespace vellacorde::store {
namespace {

// "INSERT INTO <table> (<every column in declared order>) VALUES (?1, ...)".
std::string insert_every_column_sql(const TableInfo &table) {
  std::string columns;
  std::string values;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const std::string_view separator = i == 0 ? "" : ", ";
    columns += fmt::format("{}{}", separator, table.columns[i].column);
    values += fmt::format("{}?{}", separator, i + 1);
  }
  return fmt::format("INSERT INTO {} ({}) VALUES ({})", table.name, columns, values);
}

} // namespace

Result<TrustEntryReader>
TrustEntryReader::prepare(sqlite::Connection &conn, const TableInfo &trusts,
                          std::span<const TableInfo *const> record_tables) {
  TrustEntryReader reader;
  auto trust_rows = conn.prepare(select_sql(trusts));
  RETURN_IF_ERROR(trust_rows);
  reader.trusts_ = std::move(*trust_rows);
  for (const auto *table : record_tables) {
    auto statement = conn.prepare(select_sql(*table, " WHERE trust_id = ?1"));
    RETURN_IF_ERROR(statement);
    reader.records_.push_back(std::move(*statement));
  }
  if (auto clauses = clause_config_reader(conn))
    reader.clauses_ = std::move(*clauses);
  return reader;
}

sqlite::Statement &TrustEntryReader::records(std::size_t index, const std::string &trust_id) {
  auto &statement = records_[index];
  statement.reset();
  statement.bind(1, trust_id);
  return statement;
}

std::optional<std::string> TrustEntryReader::clause_config(const std::string &trust_id) {
  if (!clauses_)
    return std::nullopt;
  auto text = read_clause_config(*clauses_, trust_id);
  if (!text)
    return std::nullopt;
  return std::move(*text);
}

Result<std::vector<std::string>> read_trust_ids(sqlite::Connection &conn) {
  auto ids = conn.prepare("SELECT id FROM trusts");
  RETURN_IF_ERROR(ids);
  std::vector<std::string> trust_ids;
  for (auto step = ids->step(); step && *step; step = ids->step()) {
    if (auto id = ids->text(0))
      trust_ids.push_back(std::move(*id));
  }
  return trust_ids;
}

Result<std::optional<TextRows>> read_text_rows(sqlite::Connection &conn, const TableInfo &table,
                                               const std::string &trust_id) {
  // Every column of the table's present layout is wanted, so the row is read with `*`; the
  // table name comes from the column tables, never from input.
  auto statement = conn.prepare(fmt::format("SELECT * FROM {} WHERE trust_id = ?1", table.name));
  if (!statement)
    return std::optional<TextRows>();
  TextRows out;
  const int count = statement->column_count();
  for (int i = 0; i < count; ++i)
    out.names.push_back(statement->column_name(i));
  statement->bind(1, trust_id);
  auto step = statement->step();
  RETURN_IF_ERROR(step);
  while (step && *step) {
    std::vector<std::optional<std::string>> row;
    row.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      if (statement->column_type(i) != SQLITE_TEXT) {
        row.emplace_back();
        continue;
      }
      const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement->raw(), i));
      row.emplace_back(
          std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement->raw(), i))));
    }
    out.rows.push_back(std::move(row));
    step = statement->step();
  }
  return std::optional<TextRows>(std::move(out));
}

Result<BackupInserts> prepare_backup_inserts(sqlite::Connection &conn, const TableInfo &trusts,
                                             std::span<const TableInfo *const> record_tables) {
  BackupInserts out;
  auto trust = conn.prepare(insert_every_column_sql(trusts));
  RETURN_IF_ERROR(trust);
  out.trust = std::move(*trust);
  for (const auto *table : record_tables) {
    auto statement = conn.prepare(insert_every_column_sql(*table));
    RETURN_IF_ERROR(statement);
    out.records.push_back(std::move(*statement));
  }
  auto clauses = conn.prepare(insert_sql<ClauseConfiguration>(OnConflict::replace));
  RETURN_IF_ERROR(clauses);
  out.clauses = std::move(*clauses);
  auto link = conn.prepare(insert_sql<AssetLink>(OnConflict::ignore));
  RETURN_IF_ERROR(link);
  out.link = std::move(*link);
  return out;
}

} // namespace vellacorde::store
