/*
 * Registers the command that lists audit entries; both its arguments, trust id and limit, may be
 * absent, and get_audit_logs handles that.
 */
#include "commands/audit.hpp"
#include "lib/handlers.hpp"
#include "lib/reply.hpp"

namespace vellacorde::lib {

void add_audit_handlers(HandlerMap &map) {
  using namespace commands;
  map["get_audit_logs"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(get_audit_logs(*db, a.optional_text(0), a.optional_u32(1)),
                      [](const auto &entries) { return reply_text(entries); });
  };
}

} // namespace vellacorde::lib
