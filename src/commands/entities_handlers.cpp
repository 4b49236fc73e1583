/*
 * Registers the four entity commands by name and maps their positional arguments onto the command
 * parameters.
 */
#include "commands/entities.hpp"
#include "lib/handlers.hpp"
#include "lib/reply.hpp"

namespace vellacorde::lib {

void add_entity_handlers(HandlerMap &map) {
  using namespace commands;
  map["get_entities"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    // The text is already the finished reply, so it is returned without reply_with.
    return get_entities_reply(*db, a.text(0));
  };
  map["create_entity"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(create_entity(*db, a.text(0), a.text(1), a.text(2), a.json(3)),
                      [](const std::string &id) { return lib::reply_text(id); });
  };
  // Argument 1 is the record's id and argument 2 the trust's; in create_entity they are the
  // trust's id and the name.
  map["update_entity"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(update_entity(*db, a.text(0), a.text(1), a.text(2), a.json(3)),
                      [](const std::string &id) { return lib::reply_text(id); });
  };
  map["delete_entity"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_status(delete_entity(*db, a.text(0), a.text(1), a.text(2)));
  };
}

} // namespace vellacorde::lib
