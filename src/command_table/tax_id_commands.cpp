/*
 * Declares the commands that read, set and clear a trust's tax id. Reading uses an optional text,
 * so a trust without one can still be answered.
 */
#include "command_table/command_groups.hpp"
#include "commands/tax_id.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> tax_id_commands() {
  return {
      command("get_trust_tax_id", run<&c::get_trust_tax_id>(reply_optional_text), kTrustId),
      command("set_trust_tax_id", run<&c::set_trust_tax_id>(), kTrustId, arg<std::string>("taxId")),
      command("clear_trust_tax_id", run<&c::clear_trust_tax_id>(), kTrustId),
  };
}

} // namespace vellacorde::command_table
