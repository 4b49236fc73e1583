/*
 * Connects the recovery code commands to commands/recovery.hpp. Listing the codes replies with
 * several texts, verifying one replies with a bool, and the reset replies with a text.
 */
#include "app/command_groups.hpp"
#include "commands/recovery.hpp"
#include "lib/reply.hpp"

namespace vellacorde::app {

std::vector<lib::Command> recovery_commands() {
  using namespace lib;
  using std::string;
  namespace c = commands;
  return {
      command("get_recovery_codes",
              [](db::Database &db) -> Reply {
                return reply_with(c::get_recovery_codes(db), reply_texts);
              }),
      command(
          "verify_recovery_code",
          [](db::Database &db, const string &code) -> Reply {
            return reply_with(c::verify_recovery_code(db, code), reply_bool);
          },
          arg<string>("code")),
      command(
          "reset_passphrase_with_recovery",
          [](db::Database &db, const string &code, const string &passphrase) -> Reply {
            // The code comes first and the new passphrase second, in the order of the arg entries
            // below; both are strings, so the compiler would not notice a swap.
            return reply_with(c::reset_passphrase_with_recovery(db, code, passphrase), reply_text);
          },
          arg<string>("recoveryCode"), arg<string>("newPassphrase")),
  };
}

} // namespace vellacorde::app
