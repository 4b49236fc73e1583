/*
 * Passes each entity command on to RecordService unchanged, adding no check or conversion of its
 * own.
 */
#include "commands/entities.hpp"

#include "services/record_service.hpp"

namespace vellacorde::commands {

using services::RecordService;

Result<EntityResponse> get_entities(sqlite::Connection &conn, const encryption::Session &session,
                                    const std::string &trust_id) {
  return RecordService::read(conn, session, trust_id);
}

// Hands back a finished reply rather than records, so a caller must not wrap it in a reply again.
Result<std::string> get_entities_reply(sqlite::Connection &conn, const encryption::Session &session,
                                       const std::string &trust_id) {
  return RecordService::read_reply(conn, session, trust_id);
}

Result<std::string> create_entity(sqlite::Connection &conn, const encryption::Session &session,
                                  const std::string &entity_type, const std::string &trust_id,
                                  const std::string &name, const Json &data) {
  return RecordService::create(conn, session, entity_type, trust_id, name, data);
}

// The record's id comes before the trust's here and in delete_entity, while create_entity has the
// trust id in that place. All are strings, so a swapped pair would still compile.
Result<std::string> update_entity(sqlite::Connection &conn, const encryption::Session &session,
                                  const std::string &entity_type, const std::string &id,
                                  const std::string &trust_id, const Json &data) {
  return RecordService::update(conn, session, entity_type, id, trust_id, data);
}

// Needs no session, unlike the other commands here.
Status delete_entity(sqlite::Connection &conn, const std::string &entity_type,
                     const std::string &id, const std::string &trust_id) {
  return RecordService::remove(conn, entity_type, id, trust_id);
}

} // namespace vellacorde::commands
