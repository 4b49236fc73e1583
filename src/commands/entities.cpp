#include "commands/entities.hpp"

#include "services/record_service.hpp"

namespace vellacorde::commands {

using services::RecordService;

Result<EntityResponse> get_entities(db::Database &db, const std::string &trust_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  return RecordService::read(lock->conn(), trust_id);
}

Result<std::string> get_entities_reply(db::Database &db, const std::string &trust_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  return RecordService::read_reply(lock->conn(), trust_id);
}

Result<std::string> create_entity(db::Database &db, const std::string &entity_type,
                                  const std::string &trust_id, const std::string &name,
                                  const Json &data) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  return RecordService::create(lock->conn(), entity_type, trust_id, name, data);
}

Result<std::string> update_entity(db::Database &db, const std::string &entity_type,
                                  const std::string &id, const std::string &trust_id,
                                  const Json &data) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  return RecordService::update(lock->conn(), entity_type, id, trust_id, data);
}

Status delete_entity(db::Database &db, const std::string &entity_type, const std::string &id,
                     const std::string &trust_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  return RecordService::remove(lock->conn(), entity_type, id, trust_id);
}

} // namespace vellacorde::commands
