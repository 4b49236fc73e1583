/*
 * Declares the commands that export and import a full backup and export an unencrypted one. Only
 * the unencrypted export has a before-step, which checks the session ahead of the export itself.
 */
#include "command_table/command_groups.hpp"
#include "commands/backup.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> backup_commands() {
  return {
      command("export_full_backup", run<&c::export_full_backup>(reply_text), kOutputPath),
      command("import_full_backup", run<&c::import_full_backup>(reply_text),
              arg<std::string>("backupPath"), arg<std::optional<std::string>>("backupPassphrase"),
              arg<std::optional<bool>>("acceptUnreadable")),
      command("export_unencrypted_backup",
              before([](encryption::Session &session, const std::string &) {
                // The output path is passed in as well but plays no part in this check.
                return c::check_unencrypted_backup(session);
              }),
              run<&c::export_unencrypted_backup>(reply_text), kOutputPath),
  };
}

} // namespace vellacorde::command_table
