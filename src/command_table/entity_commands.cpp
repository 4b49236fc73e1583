#include "command_table/command_groups.hpp"
#include "commands/entities.hpp"
#include "dispatch/reply.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> entity_commands() {
  using namespace commands;
  using namespace dispatch;
  using std::string;
  auto id_reply = [](const string &id) { return reply_text(id); };
  return {
      command(
          "get_entities",
          [](sqlite::Connection &conn, encryption::Session &session, const string &trust_id)
              -> Reply { return get_entities_reply(conn, session, trust_id); },
          arg<string>("trustId")),
      command(
          "create_entity",
          [id_reply](sqlite::Connection &conn, encryption::Session &session,
                     const string &entity_type, const string &trust_id, const string &name,
                     const Json &data) -> Reply {
            return reply_with(create_entity(conn, session, entity_type, trust_id, name, data),
                              id_reply);
          },
          arg<string>("entityType"), arg<string>("trustId"), arg<string>("name"),
          arg<Json>("data")),
      command(
          "update_entity",
          [id_reply](sqlite::Connection &conn, encryption::Session &session,
                     const string &entity_type, const string &id, const string &trust_id,
                     const Json &data) -> Reply {
            return reply_with(update_entity(conn, session, entity_type, id, trust_id, data),
                              id_reply);
          },
          arg<string>("entityType"), arg<string>("id"), arg<string>("trustId"), arg<Json>("data")),
      command(
          "delete_entity",
          [](sqlite::Connection &conn, const string &entity_type, const string &id,
             const string &trust_id) -> Reply {
            return reply_status(delete_entity(conn, entity_type, id, trust_id));
          },
          arg<string>("entityType"), arg<string>("id"), arg<string>("trustId")),
  };
}

} // namespace vellacorde::command_table
