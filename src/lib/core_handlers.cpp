/*
 * Registers the ping command, which answers a fixed text and uses neither database nor arguments.
 */
#include "lib/handlers.hpp"
#include "lib/reply.hpp"

namespace vellacorde::lib {

std::string ping() { return "pong"; }

void add_core_handlers(HandlerMap &map) {
  map["ping"] = [](db::Database *, const Args &) -> Result<std::string> {
    return reply_text(ping());
  };
}

} // namespace vellacorde::lib
