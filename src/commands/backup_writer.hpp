#pragma once
// Writing a read and checked backup into the database: each trust entry as a new trust with
// new record ids, protected values encrypted where a data key is held, document files copied
// within the backup's documents folder, and the assets' allocations as links. Everything is
// one transaction.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "encryption/crypto.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::commands::backup {

// What an import did: the trust entries written, and what was passed over on the way.
struct ImportOutcome {
  std::vector<std::string> errors;
  int imported = 0;
};

// Inserts every entry of `trusts` (already through check_document) in one transaction, on a
// connection whose lock the caller holds; `key` is the data key held for the import, if any. A
// failed insert ends the import and leaves nothing written; a missing part of an entry or a file
// that cannot be copied is noted in the outcome.
Result<ImportOutcome> write_backup(sqlite::Connection &conn, const encryption::DataKey *key,
                                   const Json &trusts,
                                   const std::filesystem::path &documents_folder);

} // namespace vellacorde::commands::backup
