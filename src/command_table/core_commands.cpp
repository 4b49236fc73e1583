#include "command_table/command_groups.hpp"
#include "dispatch/reply.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> core_commands() {
  using dispatch::Reply;
  return {
      dispatch::command("ping", []() -> Reply { return dispatch::reply_text("pong"); })
          .runs_while_locked(dispatch::WhileLocked::always),
  };
}

} // namespace vellacorde::command_table
