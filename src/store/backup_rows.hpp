#pragma once
// The statements of the full backup: the export's reads of every trust with its records and
// clause configuration, the unencrypted export's reads of each table as it stands, and the
// import's inserts of whole rows. The tables are the backup's own (the callers name them); every
// statement runs on a connection whose lock the caller holds.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "store/record_columns.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// The export's reads, prepared once for the whole database. Each statement's columns are those
// of its table, in the column table's order.
class TrustEntryReader {
public:
  // Prepares the trusts' read, then each record table's read of one trust, in the given order;
  // the first that fails gives its error. A clause configuration read that cannot be prepared
  // leaves every configuration out.
  static Result<TrustEntryReader> prepare(sqlite::Connection &conn, const TableInfo &trusts,
                                          std::span<const TableInfo *const> record_tables);

  // Every trust row, unbound, to be stepped through.
  sqlite::Statement &trusts() { return trusts_; }

  // The rows of record table `index` of the trust, reset and bound, to be stepped through.
  sqlite::Statement &records(std::size_t index, const std::string &trust_id);

  // The trust's configuration text; none when there is none or it cannot be read.
  std::optional<std::string> clause_config(const std::string &trust_id);

private:
  TrustEntryReader() = default;
  sqlite::Statement trusts_;
  std::vector<sqlite::Statement> records_;
  std::optional<sqlite::Statement> clauses_;
};

// The export's reads of what a trust's records carry with them: its amendments, each
// amendment's clauses and signatures, the versions of its grantors and its assets' links. Each
// statement's columns are those of its table, in the column table's order; rows come in stored
// order.
class HistoryReader {
public:
  static Result<HistoryReader> prepare(sqlite::Connection &conn);

  // Reset and bound, to be stepped through.
  sqlite::Statement &amendments(const std::string &trust_id);
  sqlite::Statement &clauses(const std::string &amendment_id);
  sqlite::Statement &signatures(const std::string &amendment_id);
  // The versions of every grantor of the trust.
  sqlite::Statement &grantor_versions(const std::string &trust_id);
  // The ids of the beneficiaries an asset is linked to, one text column, in stored order.
  sqlite::Statement &asset_links(const std::string &asset_id);

private:
  HistoryReader() = default;
  sqlite::Statement amendments_;
  sqlite::Statement clauses_;
  sqlite::Statement signatures_;
  sqlite::Statement grantor_versions_;
  sqlite::Statement asset_links_;
};

// Every trust id that can be read; a row that cannot be read, or whose id is not text, is
// passed over, and a failing step ends the list.
Result<std::vector<std::string>> read_trust_ids(sqlite::Connection &conn);

// A table's rows of one trust with every column of its present layout, text values as stored
// (none for any other storage type).
struct TextRows {
  std::vector<std::string> names;
  std::vector<std::vector<std::optional<std::string>>> rows;
};

// None when the read cannot be prepared; a failing first step fails, and a row that fails later
// ends the rows (stepping on would start the query over).
Result<std::optional<TextRows>> read_text_rows(sqlite::Connection &conn, const TableInfo &table,
                                               const std::string &trust_id);

// The import's inserts: for the trust and for each record table, every column in declared order
// from ?1 on (a restore also writes the columns the record commands leave alone); a clause
// configuration replacing a stored one; an asset link kept when already stored.
struct BackupInserts {
  sqlite::Statement trust;
  std::vector<sqlite::Statement> records; // one per record table, in its order
  sqlite::Statement clauses;
  sqlite::Statement link;
  // Every column in declared order, as the records' inserts.
  sqlite::Statement amendment;
  sqlite::Statement amendment_clause;
  sqlite::Statement amendment_signature;
  sqlite::Statement grantor_version;
};

// Whether a stored document's file path is `path`: the import's leftover copies are finished
// only for files a committed record names.
Result<bool> document_path_stored(sqlite::Connection &conn, const std::string &path);

// Prepares them in the order of the struct; the first that fails gives its error.
Result<BackupInserts> prepare_backup_inserts(sqlite::Connection &conn, const TableInfo &trusts,
                                             std::span<const TableInfo *const> record_tables);

} // namespace vellacorde::store
