/*
 * Registers the trust commands by name and translates between positional arguments and typed
 * parameters. Trust records come back as reply text, while deletion answers with a status only.
 */
#include "commands/trusts.hpp"
#include "lib/handlers.hpp"
#include "lib/reply.hpp"

namespace vellacorde::lib {

void add_trust_handlers(HandlerMap &map) {
  using namespace commands;
  map["get_trusts"] = [](db::Database *db, const Args &) -> Result<std::string> {
    return reply_with(get_trusts(*db), [](const auto &trusts) { return reply_text(trusts); });
  };
  map["get_trust"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(get_trust(*db, a.text(0)), [](const auto &t) { return reply_text(t); });
  };
  map["create_trust"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(
        create_trust(*db, a.text(0), a.text(1), a.optional_text(2), a.optional_text(3)),
        [](const auto &t) { return reply_text(t); });
  };
  map["update_trust"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    // The values fill TrustChanges in member order: name, trust_type, state, effective_date,
    // is_draft. The first four share one type, so reordering those members would still compile but
    // put values into the wrong fields.
    TrustChanges changes{a.optional_text(1), a.optional_text(2), a.optional_text(3),
                         a.optional_text(4), a.optional_boolean(5)};
    return reply_with(update_trust(*db, a.text(0), changes),
                      [](const auto &t) { return reply_text(t); });
  };
  map["delete_trust"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_status(delete_trust(*db, a.text(0)));
  };
}

} // namespace vellacorde::lib
