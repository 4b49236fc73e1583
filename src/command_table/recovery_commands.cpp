#include "command_table/command_groups.hpp"
#include "commands/recovery.hpp"
#include "dispatch/reply.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> recovery_commands() {
  using namespace dispatch;
  using std::string;
  namespace c = commands;
  return {
      command("get_recovery_codes", before(c::draw_recovery_codes),
              [](sqlite::Connection &conn, encryption::Session &session,
                 std::vector<encryption::RecoveryCode> &codes) -> Reply {
                return reply_with(c::get_recovery_codes(conn, session, codes), reply_texts);
              })
          .runs_while_locked(dispatch::WhileLocked::first_recovery_codes),
      command(
          "verify_recovery_code",
          [](sqlite::Connection &conn, const string &code) -> Reply {
            return reply_with(c::verify_recovery_code(conn, code), reply_bool);
          },
          arg<string>("code"))
          .runs_while_locked(dispatch::WhileLocked::always),
      command(
          "reset_passphrase_with_recovery", before(c::prepare_recovery_reset),
          [](sqlite::Connection &conn, encryption::Session &session, c::RecoveryReset &reset,
             const string &, const string &) -> Reply {
            return reply_with(c::reset_passphrase_with_recovery(conn, session, reset), reply_text);
          },
          arg<string>("recoveryCode"), arg<string>("newPassphrase"))
          .runs_while_locked(dispatch::WhileLocked::always),
  };
}

} // namespace vellacorde::command_table
