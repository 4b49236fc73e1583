/*
 * Registers the tax id commands; each takes the trust id at position 0, and the setter takes the
 * tax id at position 1.
 */
#include "commands/tax_id.hpp"
#include "lib/handlers.hpp"
#include "lib/reply.hpp"

namespace vellacorde::lib {

void add_tax_id_handlers(HandlerMap &map) {
  using namespace commands;
  map["get_trust_tax_id"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    // The optional is passed on whole, so an absent tax id stays distinct from an empty text.
    return reply_with(get_trust_tax_id(*db, a.text(0)),
                      [](const auto &tax_id) { return reply_optional_text(tax_id); });
  };
  map["set_trust_tax_id"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_status(set_trust_tax_id(*db, a.text(0), a.text(1)));
  };
  map["clear_trust_tax_id"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_status(clear_trust_tax_id(*db, a.text(0)));
  };
}

} // namespace vellacorde::lib
