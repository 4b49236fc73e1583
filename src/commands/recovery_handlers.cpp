/*
 * Binds the recovery-code command names to their functions and picks the reply form for each: a
 * list of texts, a bool or a text.
 */
#include "commands/recovery.hpp"
#include "lib/handlers.hpp"
#include "lib/reply.hpp"

namespace vellacorde::lib {

// The recovery-code commands; arguments in table order.
void add_recovery_handlers(HandlerMap &map) {
  map["get_recovery_codes"] = [](db::Database *db, const Args &) {
    return reply_with(commands::get_recovery_codes(*db), reply_texts);
  };
  map["verify_recovery_code"] = [](db::Database *db, const Args &args) {
    return reply_with(commands::verify_recovery_code(*db, args.text(0)), reply_bool);
  };
  // Both arguments are texts, so exchanging positions 0 and 1 would still compile.
  map["reset_passphrase_with_recovery"] = [](db::Database *db, const Args &args) {
    return reply_with(commands::reset_passphrase_with_recovery(*db, args.text(0), args.text(1)),
                      reply_text);
  };
}

} // namespace vellacorde::lib
