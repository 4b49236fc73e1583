#pragma once
// The full backup (every trust with its records and clause configuration, stored values
// unchanged, plus copies of the document files in a "documents" folder beside it), its
// import as new trusts, and the unencrypted backup of the personal data.
#include <string>

#include "db/database.hpp"
#include "encryption/session.hpp"
#include "support/result.hpp"

namespace vellacorde::commands {

// Writes the backup document to `output_path`; replies "Backup saved to: {path}", followed by
// ". {n} document files were not copied: the documents folder is a symbolic link." when the
// documents folder beside it is a link (nothing is copied into one).
Result<std::string> export_full_backup(sqlite::Connection &conn, const std::string &output_path);

// Adds every trust of the backup under new ids, all in one transaction; replies the
// compact JSON text {"errors":[...],"imported":n}. A document keeps a file only when the
// backup's own documents folder holds it (the record then names its copy there); any other
// path the file names is dropped, so a backup cannot point the next export at a local file.
Result<std::string> import_full_backup(sqlite::Connection &conn, const encryption::Session &session,
                                       const std::string &backup_path);

// Needs the data key; writes the party and asset rows with protected values decrypted,
// to a file only the user can read. Replies "Unencrypted backup exported to {path}".
// The key is checked before the connection guard is taken.
Status check_unencrypted_backup(const encryption::Session &session);
Result<std::string> export_unencrypted_backup(sqlite::Connection &conn,
                                              const encryption::Session &session,
                                              const std::string &output_path);

} // namespace vellacorde::commands
