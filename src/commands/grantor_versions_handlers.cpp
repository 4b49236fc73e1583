/*
 * Registers the grantor history commands; each handler takes ids by position and replies with the
 * version or versions its command returns.
 */
#include "commands/grantor_versions.hpp"
#include "lib/handlers.hpp"
#include "lib/reply.hpp"

namespace vellacorde::lib {

void add_grantor_version_handlers(HandlerMap &map) {
  using namespace commands;
  // Position 1 is the entity type, which decides the protected fields to decrypt.
  map["get_grantor_versions"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(get_grantor_versions(*db, a.text(0), a.text(1)),
                      [](const auto &versions) { return reply_text(versions); });
  };
  map["create_grantor_version"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(create_grantor_version(*db, a.text(0)),
                      [](const auto &version) { return reply_text(version); });
  };
  // Takes a version id, where the other two handlers take a grantor id.
  map["restore_grantor_version"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(restore_grantor_version(*db, a.text(0)),
                      [](const auto &version) { return reply_text(version); });
  };
}

} // namespace vellacorde::lib
