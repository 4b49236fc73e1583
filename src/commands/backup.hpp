#pragma once
// The full backup (every trust with its records and clause configuration, stored values
// unchanged, plus copies of the document files in a "documents" folder beside it), its
// import as new trusts, and the unencrypted backup of the personal data.
#include <filesystem>
#include <optional>
#include <string>

#include "db/database.hpp"
#include "encryption/session.hpp"
#include "support/result.hpp"

namespace vellacorde::commands {

// Writes the backup document to `output_path` (with the copies of the document files in the
// "documents" folder beside it), or nothing at all; replies "Backup saved to: {path}", followed
// by what the backup lacks: ". {n} document files were not copied: the documents folder is a
// symbolic link." when that folder is a link (nothing is copied into one), and which files
// were not found or are no regular files.
Result<std::string> export_full_backup(sqlite::Connection &conn, const encryption::Session &session,
                                       const std::string &output_path);

// Adds every trust of the backup under new ids, all in one transaction; replies the
// compact JSON text {"errors":[...],"imported":n} (at most 100 error texts, then "and {n} more
// errors" when there were more), with "unreadable_values":n added when that
// many protected values were imported that no key held here can read. A document keeps a file
// only when the backup's own documents folder holds it (the record then names its copy in the
// application's documents folder); any other path the file names is dropped, so a backup cannot
// point the next export at a local file.
// Protected values written under another data key are stored under the current one: the file's
// key is derived from `backup_passphrase`, which, when it is needed and absent, fails with
// ErrorCode::backup_passphrase_required and, when wrong, with backup_passphrase_wrong. An older
// file whose values the current key cannot read fails with backup_values_unreadable (telling
// how many) unless `accept_unreadable` is true. Every refusal imports nothing.
Result<std::string> import_full_backup(sqlite::Connection &conn, const encryption::Session &session,
                                       const std::string &backup_path,
                                       const std::optional<std::string> &backup_passphrase,
                                       const std::optional<bool> &accept_unreadable);

// Settles what an import killed between its commit and the renames of its document copies, or
// before its commit, left in the application's documents folder: copies a stored record names
// are put in place, all others removed. Run at start-up, and only when the database file lies in
// `data_folder` itself (not reached through a symbolic link).
void settle_killed_import(sqlite::Connection &conn, const std::filesystem::path &data_folder);

// Needs the data key; writes the party and asset rows with protected values decrypted,
// to a file only the user can read. Replies "Unencrypted backup exported to {path}".
// The key is checked before the connection guard is taken.
Status check_unencrypted_backup(const encryption::Session &session);
Result<std::string> export_unencrypted_backup(sqlite::Connection &conn,
                                              const encryption::Session &session,
                                              const std::string &output_path);

} // namespace vellacorde::commands
