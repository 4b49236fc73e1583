/*
 * Binds the version commands to their names, so that a call by name reaches its command with
 * arguments taken by position and is answered with the resulting text.
 */
#include "commands/terms_versions.hpp"
#include "lib/handlers.hpp"
#include "lib/reply.hpp"

namespace vellacorde::lib {

void add_terms_version_handlers(HandlerMap &map) {
  map["get_terms_versions"] = [](db::Database *db, const Args &a) {
    return reply_with(commands::get_terms_versions(*db, a.text(0)), reply_text);
  };
  map["get_version_detail"] = [](db::Database *db, const Args &a) {
    return reply_with(commands::get_version_detail(*db, a.text(0)), reply_text);
  };
  // Argument 0 is the trust, argument 1 the version.
  map["revert_to_version"] = [](db::Database *db, const Args &a) {
    return reply_with(commands::revert_to_version(*db, a.text(0), a.text(1)), reply_text);
  };
}

} // namespace vellacorde::lib
