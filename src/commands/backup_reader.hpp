#pragma once
// Reading a full backup for its import: the file itself (size-limited, UTF-8, JSON), the
// document's version and trust list, the checks that refuse the whole file before anything is
// written, and the member readers the import's row writer shares.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "encryption/backup_key.hpp"
#include "encryption/session.hpp"
#include "store/record_columns.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::commands::backup {

// What the import takes from a backup file.
struct BackupDocument {
  Json trusts; // the `trusts` array
  // What the protected values were encrypted under; none for an older file without it.
  std::optional<encryption::BackupKeyInfo> key;
};

// The backup at `path`: the file read whole, checked as UTF-8 and JSON, of version "1.0".
// Errors are the import's own replies ("Failed to read backup: ...", "Invalid JSON: ...",
// "Unsupported backup version: ...", "Invalid backup: ...", encryption::kDamagedKeyInfo).
Result<BackupDocument> read_backup_document(const std::string &path);

// The record tables of a trust entry's history members, by member: `grantor_versions`.
const store::TableInfo &grantor_version_table();

// How many protected values of `trusts` (the records' protected columns, the grantor versions'
// and the tax ids) are encrypted and do not decrypt under `key` (every encrypted one when no
// key is given).
std::size_t count_unreadable_values(const Json &trusts, const encryption::DataKey *key);

// The "documents" folder beside the backup, absolute where it can be made so: stored copies
// are named by absolute path, and a relative one would depend on the working directory of
// whoever reads it.
std::filesystem::path documents_folder(const std::string &backup_path);

// Everything that refuses the whole file, found before the first write so that a refused
// import leaves the database and the documents folder as they were:
// - an integer that the records' readers could not take back (the record writes' own rule:
//   these columns are read as signed 32-bit values, so a larger one would make every later
//   read of the trust fail);
// - a clause configuration or settings text beyond the JSON limits (depth, number range);
// - personal data in plain text while a passphrase is set but no data key is held;
// - a member that a later read of an amendment, clause, signature or grantor version needs,
//   missing or of another kind ("Invalid backup: trust "{name}", amendment 2: "created_at" is
//   missing");
// - a document's `copy_name` that another document names too, or that is not text; an asset's
//   links member that is not a list of texts.
Status check_document(sqlite::Connection &conn, const encryption::Session &session, bool key_held,
                      const Json &trusts);

// --- Members of the document's rows ---

// The member `key` of an object; null for a missing member or a value that is no object.
const Json *member(const Json &object, std::string_view key);
// The member `key` when it is a string.
std::optional<std::string> text_member(const Json &object, std::string_view key);

// The default of a text member that is not a string, for the NOT NULL text columns that have
// one (a trust's name and type, an asset's type, a document's name and type).
std::optional<std::string_view> text_default(const store::TableInfo &table,
                                             std::string_view column);
// A text member, or its default when it is not a string (the column must have a default).
std::string defaulted_text(const store::TableInfo &table, std::string_view column,
                           const Json &element);

// A JSON integer within the signed 64-bit range.
std::optional<std::int64_t> as_i64(const Json &value);
// A boolean, or a whole number counting as non-zero; `otherwise` for anything else.
bool flag(const Json *value, bool otherwise);

// A protected value still in plain text by the stored format's own test; encrypted values
// and empty ones are stored as they stand.
bool needs_encryption(const std::string &value);
// The tax id of a trust's settings when it is a plain string member; none otherwise.
std::optional<std::string> plain_tax_id(const Json &settings);

} // namespace vellacorde::commands::backup
