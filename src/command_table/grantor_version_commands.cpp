/*
 * Declares the commands that list, create and restore versions of a grantor. Listing also needs
 * the entity type, and restoring needs only the version id, not the grantor's.
 */
#include "command_table/command_groups.hpp"
#include "commands/grantor_versions.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> grantor_version_commands() {
  return {
      command("get_grantor_versions", run<&c::get_grantor_versions>(as_text), kGrantorId,
              kEntityType),
      command("create_grantor_version", run<&c::create_grantor_version>(as_text), kGrantorId),
      command("restore_grantor_version", run<&c::restore_grantor_version>(as_text), kVersionId),
  };
}

} // namespace vellacorde::command_table
