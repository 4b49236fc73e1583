/*
 * Declares the commands that list recovery codes, verify one and reset the passphrase with one.
 * Listing and resetting work in two steps: the before-step prepares a value, and the handler
 * receives it by reference after the connection and the session.
 */
#include "command_table/command_groups.hpp"
#include "commands/recovery.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> recovery_commands() {
  return {
      command("get_recovery_codes", before(c::draw_recovery_codes),
              [](sqlite::Connection &conn, encryption::Session &session,
                 std::vector<encryption::RecoveryCode> &codes) -> Reply {
                // The codes drawn by draw_recovery_codes are handed in here, and the reply is
                // written from what get_recovery_codes returns.
                return reply_with(c::get_recovery_codes(conn, session, codes), reply_texts);
              })
          .runs_while_locked(WhileLocked::first_recovery_codes),
      command("verify_recovery_code", run<&c::verify_recovery_code>(reply_bool),
              arg<std::string>("code"))
          .runs_while_locked(WhileLocked::always),
      // The reset needs only what its before-step prepared from the two arguments.
      command(
          "reset_passphrase_with_recovery", before(c::prepare_recovery_reset),
          [](sqlite::Connection &conn, encryption::Session &session, c::RecoveryReset &reset,
             const std::string &, const std::string &) -> Reply {
            // The recovery code and new passphrase remain in the parameter list because they are
            // declared arguments, but they are unnamed.
            return reply_with(c::reset_passphrase_with_recovery(conn, session, reset), reply_text);
          },
          arg<std::string>("recoveryCode"), kNewPassphrase)
          .runs_while_locked(WhileLocked::always),
  };
}

} // namespace vellacorde::command_table
