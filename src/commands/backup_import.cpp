// The full backup's import: the document is read and checked whole before anything is written
// (backup_reader), the key its protected values were written under is settled, then every trust
// entry is written under new ids in one transaction (backup_writer, with the id translation of
// backup_id_map).
#include <sqlite3.h>

#include <variant>

#include <fmt/format.h>

#include "commands/backup.hpp"
#include "commands/backup_reader.hpp"
#include "commands/backup_writer.hpp"
#include "db/file_identity.hpp"
#include "encryption/backup_key.hpp"
#include "encryption/backup_key_settings.hpp"
#include "encryption/lock_state.hpp"
#include "support/json.hpp"
#include "support/log.hpp"

namespace vellacorde::commands {
namespace {

constexpr const char *kTarget = "vellacorde_lib::commands";

// The application's own documents folder: "documents" beside the database file, in the
// application-data directory.
Result<std::filesystem::path> application_documents(sqlite::Connection &conn) {
  const char *file = sqlite3_db_filename(conn.raw(), "main");
  if (file == nullptr || *file == '\0')
    return fail("The application's data folder is not known");
  return std::filesystem::path(file).parent_path() / "documents";
}

std::string unreadable_text(std::size_t count) {
  if (count == 1)
    return "1 protected value of this backup cannot be read with the current passphrase and "
           "would be imported unreadable";
  return fmt::format("{} protected values of this backup cannot be read with the current "
                     "passphrase and would be imported unreadable",
                     count);
}

Error needs_passphrase() {
  return {ErrorCode::backup_passphrase_required,
          "Enter the passphrase that was in use when this backup was made"};
}

Error wrong_passphrase() {
  return {ErrorCode::backup_passphrase_wrong,
          "This is not the passphrase that was in use when this backup was made; nothing was "
          "imported"};
}

// The key the file's member names, from the backup's passphrase; `same` when it is the current
// key, told without a passphrase where the member shows it (this installation's own wrapped key,
// or an older file's check value of the current key).
struct NamedKey {
  bool same = false;
  std::optional<encryption::DataKey> key;
};

Result<NamedKey> named_key(sqlite::Connection &conn, const encryption::BackupKeyInfo &info,
                           const encryption::DataKey *current,
                           const std::optional<std::string> &passphrase) {
  if (const auto *wrapped = std::get_if<encryption::WrappedDataKey>(&info)) {
    if (current && encryption::current_wrapped_key(conn) == *wrapped)
      return NamedKey{true, std::nullopt};
    if (!passphrase)
      return fail(needs_passphrase());
    // The slow derivation of the wrapping key; the GCM tag tells a wrong passphrase.
    auto key = encryption::unwrap_data_key(*wrapped, *passphrase);
    if (!key)
      return fail(wrong_passphrase());
    return NamedKey{current && *key == *current, std::move(key)};
  }
  const auto &check = std::get<encryption::KeyCheck>(info);
  if (current && encryption::key_matches(check, *current))
    return NamedKey{true, std::nullopt};
  if (!passphrase)
    return fail(needs_passphrase());
  auto key = encryption::key_from_passphrase(check, *passphrase);
  if (!key)
    return fail(wrong_passphrase());
  return NamedKey{false, std::move(key)};
}

// The last text of a reply whose errors were too many to list.
std::string more_errors_text(std::size_t count) {
  if (count == 1)
    return "and 1 more error";
  return fmt::format("and {} more errors", count);
}

// The keys the backup's values are stored under: unchanged when they were written under the
// current key; moved from the backup's key (from its passphrase) otherwise. Either way a value
// under a third key is stored as it stands and counted, the same on every installation. A file
// that does not say which key it was written under is imported only once the user has been told
// how many of its values the current key cannot read.
Result<backup::ValueKeys> settle_keys(sqlite::Connection &conn, const encryption::Session &session,
                                      const backup::BackupDocument &document,
                                      const std::optional<std::string> &backup_passphrase,
                                      const std::optional<bool> &accept_unreadable,
                                      std::size_t &told_unreadable) {
  backup::ValueKeys keys{encryption::held_data_key(session), std::nullopt};
  if (document.key) {
    ASSIGN_OR_RETURN(auto named,
                     named_key(conn, *document.key, keys.current.get(), backup_passphrase));
    if (!named.same) {
      keys.backup = std::move(named.key);
      return keys;
    }
    told_unreadable = backup::count_unreadable_values(document.trusts, keys.current.get());
    return keys;
  }
  const std::size_t unreadable =
      backup::count_unreadable_values(document.trusts, keys.current.get());
  if (unreadable > 0 && !accept_unreadable.value_or(false))
    return fail(ErrorCode::backup_values_unreadable, unreadable_text(unreadable));
  told_unreadable = unreadable;
  return keys;
}

} // namespace

void settle_killed_import(sqlite::Connection &conn, const std::filesystem::path &data_folder) {
  auto folder = application_documents(conn);
  if (!folder)
    return;
  // A database file reached through a symbolic link lies in another folder, whose documents
  // are not this data folder's to settle.
  auto own = db::object_identity(data_folder);
  auto beside_file = db::object_identity(folder->parent_path());
  if (!own || !beside_file || *own != *beside_file) {
    log::warn(kTarget, "The database file is not in the data folder; its documents folder is "
                       "left as it is");
    return;
  }
  backup::finish_killed_import(conn, *folder);
}

Result<std::string> import_full_backup(sqlite::Connection &conn, const encryption::Session &session,
                                       const std::string &backup_path,
                                       const std::optional<std::string> &backup_passphrase,
                                       const std::optional<bool> &accept_unreadable) {
  ASSIGN_OR_RETURN(auto document, backup::read_backup_document(backup_path));
  ASSIGN_OR_RETURN(auto application, application_documents(conn));
  const backup::DocumentFolders folders{backup::documents_folder(backup_path), application};

  const auto key = encryption::held_data_key(session);
  RETURN_IF_ERROR(backup::check_document(conn, session, key != nullptr, document.trusts));
  std::size_t told_unreadable = 0;
  ASSIGN_OR_RETURN(auto keys, settle_keys(conn, session, document, backup_passphrase,
                                          accept_unreadable, told_unreadable));

  // What an earlier import left when it was killed is settled before this one adds to it (the
  // start-up has done so already, unless the folder could not be read then).
  backup::finish_killed_import(conn, folders.application);
  ASSIGN_OR_RETURN(auto outcome, backup::write_backup(conn, keys, document.trusts, folders));
  if (outcome.more_errors > 0)
    outcome.errors.push_back(more_errors_text(outcome.more_errors));
  Json reply = Json{{"errors", outcome.errors}, {"imported", outcome.imported}};
  // Values the current key was to read were counted before the writes; the backup key's, on
  // the way.
  if (const std::size_t unreadable = told_unreadable + outcome.unreadable; unreadable > 0)
    reply["unreadable_values"] = unreadable;
  return compact(reply);
}

} // namespace vellacorde::commands
