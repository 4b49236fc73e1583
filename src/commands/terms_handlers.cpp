/*
 * Registers the commands that generate and update a trust's terms in the handler map, each under
 * its name. A handler picks its arguments by position and passes them on with the database. The
 * three generating commands answer with text through reply_with, the two updates with a bare
 * status through reply_status.
 */
#include "commands/terms.hpp"
#include "lib/handlers.hpp"
#include "lib/reply.hpp"

namespace vellacorde::lib {

void add_terms_handlers(HandlerMap &map) {
  auto text = [](const std::string &value) { return reply_text(value); };
  // The helper is captured by copy because the stored handler outlives this function's local
  // variable.
  map["generate_terms_command"] = [text](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(commands::generate_terms_command(*db, a.text(0)), text);
  };
  map["generate_terms_preview_command"] = [text](db::Database *db,
                                                 const Args &a) -> Result<std::string> {
    return reply_with(commands::generate_terms_preview_command(*db, a.text(0)), text);
  };
  map["generate_transfer_wording"] = [text](db::Database *db,
                                            const Args &a) -> Result<std::string> {
    return reply_with(commands::generate_transfer_wording(*db, a.text(0), a.text(1)), text);
  };
  map["update_trust_terms"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_status(commands::update_trust_terms(*db, a.text(0), a.text(1)));
  };
  map["update_trust_terms_notarized"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_status(commands::update_trust_terms_notarized(*db, a.text(0), a.boolean(1)));
  };
}

} // namespace vellacorde::lib
