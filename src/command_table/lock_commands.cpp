/*
 * Declares the lock commands together with the lock states in which each may run. Some have a
 * before-step that runs ahead of the main function: a format check for a new passphrase, or
 * lock_session for lock_app. Commands that change settings or keys carry no mark for running while
 * locked.
 */
#include "command_table/command_groups.hpp"
#include "commands/lock.hpp"

namespace vellacorde::command_table {

// The lock, app-lock setting and passphrase-change commands.
std::vector<dispatch::Command> lock_commands() {
  // Shared by the commands that return a structured response; the auto parameter lets one writer
  // serve their different types.
  auto response = [](const auto &r) { return reply_json(c::to_json(r)); };
  // Reading the app-lock setting and the timeout is marked to run while locked, but changing
  // either is not. set_passphrase has its own condition, before_passphrase, instead of always.
  return {
      command("check_lock_status", run<&c::check_lock_status>(reply_bool))
          .runs_while_locked(WhileLocked::always),
      command("has_passphrase", run<&c::has_passphrase>(reply_bool))
          .runs_while_locked(WhileLocked::always),
      command("set_passphrase", before(c::check_passphrase_format),
              run<&c::set_passphrase>(reply_text), kPassphrase)
          .runs_while_locked(WhileLocked::before_passphrase),
      command("unlock_app", run<&c::unlock_app>(response), kPassphrase)
          .runs_while_locked(WhileLocked::always),
      command("needs_key_move", run<&c::needs_key_move>(reply_bool)),
      command("move_data_key", run<&c::move_data_key>(response), kPassphrase),
      command("lock_app", before(c::lock_session), run<&c::lock_app>())
          .runs_while_locked(WhileLocked::always),
      command("init_lock_state", run<&c::init_lock_state>(reply_bool))
          .runs_while_locked(WhileLocked::always),
      command("get_lock_state", run<&c::get_lock_state>(response))
          .runs_while_locked(WhileLocked::always),
      command("get_app_lock_enabled", run<&c::get_app_lock_enabled>(reply_bool))
          .runs_while_locked(WhileLocked::always),
      command("set_app_lock_enabled", run<&c::set_app_lock_enabled>(), arg<bool>("enabled")),
      command("get_inactivity_timeout", run<&c::get_inactivity_timeout>(reply_u32))
          .runs_while_locked(WhileLocked::always),
      command("set_inactivity_timeout", run<&c::set_inactivity_timeout>(),
              arg<std::uint32_t>("minutes")),
      command("change_passphrase", before([](const std::string &, const std::string &next) {
                // A before-step receives all the command's arguments, but only the new passphrase
                // has its format checked; the current one is left to change_passphrase.
                return c::check_passphrase_format(next);
              }),
              run<&c::change_passphrase>(reply_text), arg<std::string>("currentPassphrase"),
              kNewPassphrase),
  };
}

} // namespace vellacorde::command_table
