/*
 * Registers the template import, which takes the update's JSON text at position 0 and answers the
 * command's summary as a text.
 */
#include "commands/templates.hpp"
#include "lib/handlers.hpp"
#include "lib/reply.hpp"

namespace vellacorde::lib {

void add_template_handlers(HandlerMap &map) {
  map["import_template_update"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(commands::import_template_update(*db, a.text(0)),
                      [](const std::string &text) { return reply_text(text); });
  };
}

} // namespace vellacorde::lib
