/*
 * Declares get_audit_logs, whose trust id and limit are both optional, and writes its result
 * through as_text.
 */
#include "command_table/command_groups.hpp"
#include "commands/audit.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> audit_commands() {
  return {
      command("get_audit_logs", run<&c::get_audit_logs>(as_text), arg<OptionalText>("trustId"),
              arg<std::optional<std::uint32_t>>("limit")),
  };
}

} // namespace vellacorde::command_table
