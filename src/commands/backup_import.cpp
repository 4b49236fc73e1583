// The full backup's import: the document is read and checked whole before anything is written
// (backup_reader), then every trust entry is written under new ids in one transaction
// (backup_writer, with the id translation of backup_id_map).
#include "commands/backup.hpp"
#include "commands/backup_reader.hpp"
#include "commands/backup_writer.hpp"
#include "encryption/lock_state.hpp"
#include "support/json.hpp"

namespace vellacorde::commands {

Result<std::string> import_full_backup(sqlite::Connection &conn, const encryption::Session &session,
                                       const std::string &backup_path) {

  auto trusts = backup::read_backup_trusts(backup_path);
  RETURN_IF_ERROR(trusts);
  const std::filesystem::path folder = backup::documents_folder(backup_path);

  const auto key = encryption::held_data_key(session);
  RETURN_IF_ERROR(backup::check_document(conn, session, key != nullptr, *trusts));
  auto outcome = backup::write_backup(conn, key.get(), *trusts, folder);
  RETURN_IF_ERROR(outcome);
  return compact(Json{{"errors", outcome->errors}, {"imported", outcome->imported}});
}

} // namespace vellacorde::commands
