#pragma once
// Writing a read and checked backup into the database: each trust entry as a new trust with
// new record ids (its amendments and grantor versions too), protected values stored under the
// current data key, document files copied from the backup's documents folder into the
// application's own, and the assets' allocations as links. Everything is one transaction; the
// copies are put in place only once it is committed.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "encryption/crypto.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::commands::backup {

// What an import did: the trust entries written, what was passed over on the way, and how many
// protected values were stored as they stand because they could not be read.
// A hostile file can hold millions of entries that each give an error: the outcome keeps the
// first of them and counts the rest.
inline constexpr std::size_t kMaxListedErrors = 100;

struct ImportOutcome {
  std::vector<std::string> errors; // at most kMaxListedErrors
  std::size_t more_errors = 0;     // the errors past those
  int imported = 0;
  std::size_t unreadable = 0;
};

// The keys protected values are stored under.
struct ValueKeys {
  // The data key held for the import, if any: plain values are encrypted under it.
  std::shared_ptr<const encryption::DataKey> current;
  // The key the backup's values were written under, when it is not the current one: each
  // encrypted value is decrypted with it and stored under the current key (in plain text when
  // no key is held, as every value is stored then).
  std::optional<encryption::DataKey> backup;
};

// Where the documents' files come from and go.
struct DocumentFolders {
  std::filesystem::path backup;      // the backup's own documents folder, only read
  std::filesystem::path application; // the application's documents folder
};

// Inserts every entry of `trusts` (already through check_document) in one transaction, on a
// connection whose lock the caller holds. A failed insert, or a document file that cannot be
// read or written, ends the import and leaves nothing written, neither rows nor copies; a
// missing part of an entry or a file the backup does not hold is noted in the outcome.
Result<ImportOutcome> write_backup(sqlite::Connection &conn, const ValueKeys &keys,
                                   const Json &trusts, const DocumentFolders &folders);

// The points of an import at which a test can stop it as a kill would: its copies staged
// (nothing committed yet), and its rows committed (copies not yet renamed into place).
enum class ImportPoint { copies_staged, committed };
// Called at each point while set; tests only.
void set_import_point_hook_for_tests(std::function<void(ImportPoint)> hook);

// Finishes what an import killed after its commit left in the application's documents folder
// (copies whose record was stored are put in place) and removes what one killed before it left.
void finish_killed_import(sqlite::Connection &conn, const std::filesystem::path &folder);

} // namespace vellacorde::commands::backup
