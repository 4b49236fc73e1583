/*
 * Registers the four working-copy commands by name, each taking the trust id as argument 0 and
 * turning the command's result into a reply.
 */
#include "commands/clause_working_copy.hpp"
#include "lib/handlers.hpp"
#include "lib/reply.hpp"

namespace vellacorde::lib {

void add_working_copy_handlers(HandlerMap &map) {
  map["check_temp_exists"] = [](db::Database *db, const Args &a) {
    return reply_with(commands::check_temp_exists(*db, a.text(0)), reply_bool);
  };
  map["get_temp_clause_configs"] = [](db::Database *db, const Args &a) {
    return reply_with(commands::get_temp_clause_configs(*db, a.text(0)), reply_text);
  };
  map["save_temp_clause_configs"] = [](db::Database *db, const Args &a) {
    return reply_status(commands::save_temp_clause_configs(*db, a.text(0), a.text(1)));
  };
  // This command takes the database rather than a connection, because it locks twice by itself.
  map["flush_temp_to_final"] = [](db::Database *db, const Args &a) {
    return reply_status(commands::flush_temp_to_final(*db, a.text(0)));
  };
}

} // namespace vellacorde::lib
