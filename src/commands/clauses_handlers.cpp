/*
 * Registers the clause template and clause configuration commands by name, turning each result
 * into a JSON, text or status reply.
 */
#include "commands/clauses.hpp"
#include "lib/handlers.hpp"
#include "lib/reply.hpp"

namespace vellacorde::lib {

void add_clause_handlers(HandlerMap &map) {
  map["get_templates"] = [](db::Database *db, const Args &) -> Result<std::string> {
    return reply_with(commands::get_templates(*db),
                      [](const Json &list) { return reply_json(list); });
  };
  // The command's text is already compact JSON, so it goes out through reply_text, not reply_json.
  map["get_trust_clause_configs"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(commands::get_trust_clause_configs(*db, a.text(0)),
                      [](const std::string &text) { return reply_text(text); });
  };
  // Argument 0 is the trust id and argument 1 the clause text.
  map["save_trust_clause_configs"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_status(commands::save_trust_clause_configs(*db, a.text(0), a.text(1)));
  };
}

} // namespace vellacorde::lib
