/*
 * Declares the commands that list, create, update and delete a trust's entities, with the entity
 * type as an argument of the last three.
 */
#include "command_table/command_groups.hpp"
#include "commands/entities.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> entity_commands() {
  // get_entities_reply writes the reply text itself.
  auto as_written = [](std::string reply) { return reply; };
  // Type, id and trust id are all strings matched by position, so a changed order would still
  // compile.
  return {
      command("get_entities", run<&c::get_entities_reply>(as_written), kTrustId),
      command("create_entity", run<&c::create_entity>(reply_text), kEntityType, kTrustId, kName,
              kData),
      command("update_entity", run<&c::update_entity>(reply_text), kEntityType, kId, kTrustId,
              kData),
      command("delete_entity", run<&c::delete_entity>(), kEntityType, kId, kTrustId),
  };
}

} // namespace vellacorde::command_table
