/*
 * Declares the commands that list a trust's terms versions, show one and revert to one. Reverting
 * needs the trust id before the version id.
 */
#include "command_table/command_groups.hpp"
#include "commands/terms_versions.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> terms_version_commands() {
  return {
      command("get_terms_versions", run<&c::get_terms_versions>(reply_text), kTrustId),
      command("get_version_detail", run<&c::get_version_detail>(reply_text), kVersionId),
      command("revert_to_version", run<&c::revert_to_version>(reply_text), kTrustId, kVersionId),
  };
}

} // namespace vellacorde::command_table
