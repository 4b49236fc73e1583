/*
 * Declares ping, which takes no arguments, answers with a fixed text and is marked to run while
 * locked.
 */
#include "app/command_groups.hpp"
#include "lib/reply.hpp"

namespace vellacorde::app {

std::vector<lib::Command> core_commands() {
  using lib::Reply;
  return {
      lib::command("ping", []() -> Reply { return lib::reply_text("pong"); })
          .runs_while_locked(lib::WhileLocked::always),
  };
}

} // namespace vellacorde::app
