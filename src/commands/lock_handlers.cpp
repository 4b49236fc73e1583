/*
 * Fills the map with captureless lambdas, one per command name, so no state is kept between calls
 * here. A handler takes its arguments by position, calls the function in commands, and passes the
 * outcome to a reply helper that words it as text. The helper must fit what the command yields: a
 * bool, a number, a text, a bare status or a JSON object.
 */
#include "commands/lock.hpp"
#include "lib/handlers.hpp"
#include "lib/reply.hpp"

namespace vellacorde::lib {

// The lock, app-lock setting and passphrase-change commands; arguments in table order.
void add_lock_handlers(HandlerMap &map) {
  // This handler and the next ignore the database pointer; the others dereference it, so they need
  // a non-null one.
  map["check_lock_status"] = [](db::Database *, const Args &) -> Result<std::string> {
    return reply_bool(commands::check_lock_status());
  };
  map["has_passphrase"] = [](db::Database *, const Args &) -> Result<std::string> {
    return reply_bool(commands::has_passphrase());
  };
  map["set_passphrase"] = [](db::Database *db, const Args &args) {
    return reply_with(commands::set_passphrase(*db, args.text(0)), reply_text);
  };
  map["unlock_app"] = [](db::Database *db, const Args &args) {
    return reply_with(commands::unlock_app(*db, args.text(0)),
                      [](const commands::UnlockResponse &r) { return reply_json(to_json(r)); });
  };
  map["lock_app"] = [](db::Database *db, const Args &) {
    return reply_status(commands::lock_app(*db));
  };
  map["init_lock_state"] = [](db::Database *db, const Args &) {
    return reply_with(commands::init_lock_state(*db), reply_bool);
  };
  map["get_lock_state"] = [](db::Database *db, const Args &) {
    return reply_with(commands::get_lock_state(*db),
                      [](const commands::LockStateResponse &r) { return reply_json(to_json(r)); });
  };
  map["get_app_lock_enabled"] = [](db::Database *db, const Args &) {
    return reply_with(commands::get_app_lock_enabled(*db), reply_bool);
  };
  // Position 0 is read as a boolean here, and as an unsigned 32-bit number for the timeout below.
  map["set_app_lock_enabled"] = [](db::Database *db, const Args &args) {
    return reply_status(commands::set_app_lock_enabled(*db, args.boolean(0)));
  };
  map["get_inactivity_timeout"] = [](db::Database *db, const Args &) {
    return reply_with(commands::get_inactivity_timeout(*db), reply_u32);
  };
  map["set_inactivity_timeout"] = [](db::Database *db, const Args &args) {
    return reply_status(commands::set_inactivity_timeout(*db, args.u32(0)));
  };
  // Both arguments are texts, so the compiler would not catch a swap of positions 0 and 1.
  map["change_passphrase"] = [](db::Database *db, const Args &args) {
    return reply_with(commands::change_passphrase(*db, args.text(0), args.text(1)), reply_text);
  };
}

} // namespace vellacorde::lib
