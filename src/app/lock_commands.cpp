/*
 * Connects the lock commands to the functions in commands/lock.hpp. A handler takes the database
 * if it needs it, then its arguments in the order of the arg entries that follow it. It makes one
 * call and turns the outcome into a Reply: reply_with unwraps a returned value for the given
 * writer, and reply_status serves calls that only succeed or fail. The value of check_lock_status
 * has no error to unwrap, so it goes straight to reply_bool.
 */
#include "app/command_groups.hpp"
#include "commands/lock.hpp"
#include "lib/reply.hpp"

namespace vellacorde::app {

// The lock, app-lock setting and passphrase-change commands.
std::vector<lib::Command> lock_commands() {
  using namespace lib;
  using std::string;
  namespace c = commands;
  return {
      command("check_lock_status", []() -> Reply { return reply_bool(c::check_lock_status()); }),
      command(
          "has_passphrase",
          [](db::Database &db) -> Reply { return reply_with(c::has_passphrase(db), reply_bool); }),
      command(
          "set_passphrase",
          [](db::Database &db, const string &passphrase) -> Reply {
            return reply_with(c::set_passphrase(db, passphrase), reply_text);
          },
          arg<string>("passphrase")),
      command(
          "unlock_app",
          [](db::Database &db, const string &passphrase) -> Reply {
            // The response is a structured value, so to_json converts it before reply_json writes
            // it.
            return reply_with(c::unlock_app(db, passphrase),
                              [](const c::UnlockResponse &r) { return reply_json(to_json(r)); });
          },
          arg<string>("passphrase")),
      command("lock_app", [](db::Database &db) -> Reply { return reply_status(c::lock_app(db)); }),
      command(
          "init_lock_state",
          [](db::Database &db) -> Reply { return reply_with(c::init_lock_state(db), reply_bool); }),
      command("get_lock_state",
              [](db::Database &db) -> Reply {
                return reply_with(c::get_lock_state(db), [](const c::LockStateResponse &r) {
                  return reply_json(to_json(r));
                });
              }),
      command("get_app_lock_enabled",
              [](db::Database &db) -> Reply {
                return reply_with(c::get_app_lock_enabled(db), reply_bool);
              }),
      command(
          "set_app_lock_enabled",
          [](db::Database &db, const bool &enabled) -> Reply {
            return reply_status(c::set_app_lock_enabled(db, enabled));
          },
          arg<bool>("enabled")),
      command("get_inactivity_timeout",
              [](db::Database &db) -> Reply {
                // The timeout is written as an unsigned 32-bit number, the same type
                // set_inactivity_timeout accepts, so a value that was read can be sent back
                // unchanged.
                return reply_with(c::get_inactivity_timeout(db), reply_u32);
              }),
      command(
          "set_inactivity_timeout",
          [](db::Database &db, const std::uint32_t &minutes) -> Reply {
            return reply_status(c::set_inactivity_timeout(db, minutes));
          },
          arg<std::uint32_t>("minutes")),
      command(
          "change_passphrase",
          [](db::Database &db, const string &current, const string &next) -> Reply {
            // Both arguments are strings matched by position: currentPassphrase fills current and
            // newPassphrase fills next. Swapping them here or in the arg list would still compile.
            return reply_with(c::change_passphrase(db, current, next), reply_text);
          },
          arg<string>("currentPassphrase"), arg<string>("newPassphrase")),
  };
}

} // namespace vellacorde::app
