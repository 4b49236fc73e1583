#include "command_table/command_groups.hpp"
#include "commands/clauses.hpp"
#include "commands/templates.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> template_commands() {
  return {
      command("get_templates", run<&c::get_templates>(as_json)),
      // The import needs only the entries its before-step read from the argument.
      command(
          "import_template_update", before(c::read_template_update),
          [](sqlite::Connection &conn, std::vector<store::ClauseTemplate> &entries,
             const std::string &) -> Reply {
            return reply_with(c::import_template_update(conn, entries), reply_text);
          },
          arg<std::string>("jsonContent")),
  };
}

} // namespace vellacorde::command_table
