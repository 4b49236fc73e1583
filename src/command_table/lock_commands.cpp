#include "command_table/command_groups.hpp"
#include "commands/lock.hpp"
#include "dispatch/reply.hpp"

namespace vellacorde::command_table {

// The lock, app-lock setting and passphrase-change commands.
std::vector<dispatch::Command> lock_commands() {
  using namespace dispatch;
  using std::string;
  namespace c = commands;
  return {
      command("check_lock_status",
              [](encryption::Session &session) -> Reply {
                return reply_bool(c::check_lock_status(session));
              })
          .runs_while_locked(dispatch::WhileLocked::always),
      command("has_passphrase",
              [](db::Database &db, encryption::Session &session) -> Reply {
                return reply_with(c::has_passphrase(db, session), reply_bool);
              })
          .runs_while_locked(dispatch::WhileLocked::always),
      command(
          "set_passphrase", before(c::check_passphrase_format),
          [](sqlite::Connection &conn, encryption::Session &session,
             const string &passphrase) -> Reply {
            return reply_with(c::set_passphrase(conn, session, passphrase), reply_text);
          },
          arg<string>("passphrase"))
          .runs_while_locked(dispatch::WhileLocked::before_passphrase),
      command(
          "unlock_app",
          [](sqlite::Connection &conn, encryption::Session &session,
             const string &passphrase) -> Reply {
            return reply_with(c::unlock_app(conn, session, passphrase),
                              [](const c::UnlockResponse &r) { return reply_json(to_json(r)); });
          },
          arg<string>("passphrase"))
          .runs_while_locked(dispatch::WhileLocked::always),
      command("lock_app", before(c::lock_session),
              [](sqlite::Connection &conn) -> Reply { return reply_status(c::lock_app(conn)); })
          .runs_while_locked(dispatch::WhileLocked::always),
      command("init_lock_state",
              [](sqlite::Connection &conn, encryption::Session &session) -> Reply {
                return reply_with(c::init_lock_state(conn, session), reply_bool);
              })
          .runs_while_locked(dispatch::WhileLocked::always),
      command("get_lock_state",
              [](sqlite::Connection &conn, encryption::Session &session) -> Reply {
                return reply_with(
                    c::get_lock_state(conn, session),
                    [](const c::LockStateResponse &r) { return reply_json(to_json(r)); });
              })
          .runs_while_locked(dispatch::WhileLocked::always),
      command("get_app_lock_enabled",
              [](sqlite::Connection &conn) -> Reply {
                return reply_with(c::get_app_lock_enabled(conn), reply_bool);
              })
          .runs_while_locked(dispatch::WhileLocked::always),
      command(
          "set_app_lock_enabled",
          [](sqlite::Connection &conn, encryption::Session &session, const bool &enabled) -> Reply {
            return reply_status(c::set_app_lock_enabled(conn, session, enabled));
          },
          arg<bool>("enabled")),
      command("get_inactivity_timeout",
              [](sqlite::Connection &conn) -> Reply {
                return reply_with(c::get_inactivity_timeout(conn), reply_u32);
              })
          .runs_while_locked(dispatch::WhileLocked::always),
      command(
          "set_inactivity_timeout",
          [](sqlite::Connection &conn, const std::uint32_t &minutes) -> Reply {
            return reply_status(c::set_inactivity_timeout(conn, minutes));
          },
          arg<std::uint32_t>("minutes")),
      command(
          "change_passphrase", before([](const string &, const string &next) {
            return c::check_passphrase_format(next);
          }),
          [](sqlite::Connection &conn, encryption::Session &session, const string &current,
             const string &next) -> Reply {
            return reply_with(c::change_passphrase(conn, session, current, next), reply_text);
          },
          arg<string>("currentPassphrase"), arg<string>("newPassphrase")),
  };
}

} // namespace vellacorde::command_table
