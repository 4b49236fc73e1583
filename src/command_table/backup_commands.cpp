#include "command_table/command_groups.hpp"
#include "commands/backup.hpp"
#include "dispatch/reply.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> backup_commands() {
  using namespace commands;
  using namespace dispatch;
  using std::string;
  auto text = [](const string &reply) { return reply_text(reply); };
  return {
      command(
          "export_full_backup",
          [text](sqlite::Connection &conn, const string &output_path) -> Reply {
            return reply_with(export_full_backup(conn, output_path), text);
          },
          arg<string>("outputPath")),
      command(
          "import_full_backup",
          [text](sqlite::Connection &conn, encryption::Session &session, const string &backup_path)
              -> Reply { return reply_with(import_full_backup(conn, session, backup_path), text); },
          arg<string>("backupPath")),
      command(
          "export_unencrypted_backup", before([](encryption::Session &session, const string &) {
            return check_unencrypted_backup(session);
          }),
          [text](sqlite::Connection &conn, encryption::Session &session,
                 const string &output_path) -> Reply {
            return reply_with(export_unencrypted_backup(conn, session, output_path), text);
          },
          arg<string>("outputPath")),
  };
}

} // namespace vellacorde::command_table
