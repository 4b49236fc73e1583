/*
 * Declares ping, a fixed reply that needs no database and may run while locked.
 */
#include "command_table/command_groups.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> core_commands() {
  return {
      command("ping", []() -> Reply { return reply_text("pong"); })
          .runs_while_locked(WhileLocked::always),
  };
}

} // namespace vellacorde::command_table
