/*
 * Prepares the statements that carry trusts out of and back into the database, and reruns them
 * with new ids. TrustEntryReader and HistoryReader are filled member by member in their prepare
 * functions and then lend out references to their own statements. A second call of the same method
 * restarts that statement, so the rows of the first call must be used up before it.
 * prepare_backup_inserts builds its whole-row inserts from the same kind of table description that
 * the reads use.
 */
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
    // Parameters count from 1 and columns from 0, so column i gets ?i+1: a table t with columns id
    // and name gives INSERT INTO t (id, name) VALUES (?1, ?2).
    values += fmt::format("{}?{}", separator, i + 1);
  }
  return fmt::format("INSERT INTO {} ({}) VALUES ({})", table.name, columns, values);
}

} // namespace

Result<TrustEntryReader>
TrustEntryReader::prepare(sqlite::Connection &conn, const TableInfo &trusts,
                          std::span<const TableInfo *const> record_tables) {
  TrustEntryReader reader;
  ASSIGN_OR_RETURN(auto trust_rows, conn.prepare(select_sql(trusts)));
  reader.trusts_ = std::move(trust_rows);
  // The statements are appended in the order of the tables, so records_[i] reads record_tables[i];
  // records() relies on this match.
  for (const auto *table : record_tables) {
    ASSIGN_OR_RETURN(auto statement, conn.prepare(select_sql(*table, " WHERE trust_id = ?1")));
    reader.records_.push_back(std::move(statement));
  }
  // A failed prepare leaves clauses_ empty, and clause_config then answers none for each trust
  // without touching the database.
  if (auto clauses = clause_config_reader(conn))
    reader.clauses_ = std::move(*clauses);
  return reader;
}

sqlite::Statement &TrustEntryReader::records(std::size_t index, const std::string &trust_id) {
  // The index must be below the number of record tables that were given to prepare.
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

namespace {

Result<sqlite::Statement> prepare_read(sqlite::Connection &conn, std::string_view table,
                                       std::string_view where) {
  // The lookup's result is dereferenced directly, so the name must be one the column tables know;
  // the calls below pass Table<R>::name.
  return conn.prepare(select_sql(*find_table(table), where));
}

sqlite::Statement &rebound(sqlite::Statement &statement, const std::string &id) {
  // Without the reset, SQLite would refuse to bind to a statement that is still in the middle of
  // its rows. It also sends the query back to its first row.
  statement.reset();
  statement.bind(1, id);
  return statement;
}

} // namespace

Result<HistoryReader> HistoryReader::prepare(sqlite::Connection &conn) {
  HistoryReader reader;
  // Rows in the order they were added, whichever index finds them.
  ASSIGN_OR_RETURN(auto amendments, prepare_read(conn, Table<Amendment>::name,
                                                 " WHERE trust_id = ?1 ORDER BY rowid"));
  reader.amendments_ = std::move(amendments);
  ASSIGN_OR_RETURN(auto clauses, prepare_read(conn, Table<AmendmentClause>::name,
                                              " WHERE amendment_id = ?1 ORDER BY rowid"));
  reader.clauses_ = std::move(clauses);
  ASSIGN_OR_RETURN(auto signatures, prepare_read(conn, Table<AmendmentSignature>::name,
                                                 " WHERE amendment_id = ?1 ORDER BY rowid"));
  reader.signatures_ = std::move(signatures);
  // The versions are matched by grantor, so the trust is reached through a subquery on grantors.
  // Rowid order runs across all grantors of the trust, so the versions of different grantors can
  // alternate.
  ASSIGN_OR_RETURN(
      auto versions,
      prepare_read(
          conn, Table<GrantorVersion>::name,
          " WHERE grantor_id IN (SELECT id FROM grantors WHERE trust_id = ?1) ORDER BY rowid"));
  reader.grantor_versions_ = std::move(versions);
  // Written out in place of prepare_read because only one column is wanted, not the table's full
  // column list.
  ASSIGN_OR_RETURN(
      auto links,
      conn.prepare(
          "SELECT beneficiary_id FROM asset_beneficiaries WHERE asset_id = ?1 ORDER BY rowid"));
  reader.asset_links_ = std::move(links);
  return reader;
}

sqlite::Statement &HistoryReader::amendments(const std::string &trust_id) {
  // Each kind of row has a statement of its own, so a caller can step through the clauses and
  // signatures of one amendment while the amendments statement is still halfway through its rows.
  return rebound(amendments_, trust_id);
}
sqlite::Statement &HistoryReader::clauses(const std::string &amendment_id) {
  return rebound(clauses_, amendment_id);
}
sqlite::Statement &HistoryReader::signatures(const std::string &amendment_id) {
  return rebound(signatures_, amendment_id);
}
sqlite::Statement &HistoryReader::grantor_versions(const std::string &trust_id) {
  return rebound(grantor_versions_, trust_id);
}
sqlite::Statement &HistoryReader::asset_links(const std::string &asset_id) {
  return rebound(asset_links_, asset_id);
}

Result<bool> document_path_stored(sqlite::Connection &conn, const std::string &path) {
  ASSIGN_OR_RETURN(auto statement,
                   conn.prepare("SELECT 1 FROM documents WHERE file_path = ?1 LIMIT 1"));
  statement.bind(1, path);
  ASSIGN_OR_RETURN(auto step, statement.step());
  // The answer is whether the step found a row, true or false; the selected 1 is not read.
  return step;
}

Result<std::vector<std::string>> read_trust_ids(sqlite::Connection &conn) {
  ASSIGN_OR_RETURN(auto ids, conn.prepare("SELECT id FROM trusts"));
  std::vector<std::string> trust_ids;
  // Only a failed prepare gives an error. Once the loop starts, the function returns the ids it
  // has gathered as a success.
  for (auto step = ids.step(); step && *step; step = ids.step()) {
    if (auto id = ids.text(0))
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
  // From here on a result is given even when the trust has no rows: the column names are filled in
  // and the row list stays empty, which differs from the none above.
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
      // The type must be asked before the text is fetched, because SQLite converts other types on
      // fetching and the type is undefined afterwards. A 42 stored as an integer gives none here,
      // while '42' stored as text gives the two characters.
      if (statement->column_type(i) != SQLITE_TEXT) {
        row.emplace_back();
        continue;
      }
      // The bytes belong to SQLite and last only until the next step, so they are copied. The text
      // is fetched before its length because fetching may convert the encoding and so change the
      // byte count. The explicit length keeps any zero bytes inside the value.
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
  ASSIGN_OR_RETURN(auto trust, conn.prepare(insert_every_column_sql(trusts)));
  out.trust = std::move(trust);
  for (const auto *table : record_tables) {
    ASSIGN_OR_RETURN(auto statement, conn.prepare(insert_every_column_sql(*table)));
    out.records.push_back(std::move(statement));
  }
  // These two inserts name a conflict rule, replace for a configuration and ignore for a link. The
  // whole-row inserts name none, so a restored row is not meant to overwrite or quietly skip a
  // stored one.
  ASSIGN_OR_RETURN(auto clauses,
                   conn.prepare(insert_sql<ClauseConfiguration>(OnConflict::replace)));
  out.clauses = std::move(clauses);
  ASSIGN_OR_RETURN(auto link, conn.prepare(insert_sql<AssetLink>(OnConflict::ignore)));
  out.link = std::move(link);
  // Each pair joins the address of a field in out with its table's name, so the loop assigns the
  // prepared statement straight into the struct.
  for (auto [statement, table] :
       {std::pair{&out.amendment, Table<Amendment>::name},
        std::pair{&out.amendment_clause, Table<AmendmentClause>::name},
        std::pair{&out.amendment_signature, Table<AmendmentSignature>::name},
        std::pair{&out.grantor_version, Table<GrantorVersion>::name}}) {
    ASSIGN_OR_RETURN(auto prepared, conn.prepare(insert_every_column_sql(*find_table(table))));
    *statement = std::move(prepared);
  }
  return out;
}

} // namespace vellacorde::store
