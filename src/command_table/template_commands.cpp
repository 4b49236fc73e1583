#include "command_table/command_groups.hpp"
#include "commands/clauses.hpp"
#include "commands/templates.hpp"
#include "dispatch/reply.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> template_commands() {
  using namespace dispatch;
  using std::string;
  namespace c = commands;
  return {
      command("get_templates",
              [](sqlite::Connection &conn) -> Reply {
                return reply_with(c::get_templates(conn),
                                  [](const Json &list) { return reply_json(list); });
              }),
      command(
          "import_template_update", before(c::read_template_update),
          [](sqlite::Connection &conn, std::vector<store::ClauseTemplate> &entries,
             const string &) -> Reply {
            return reply_with(c::import_template_update(conn, entries),
                              [](const string &text) { return reply_text(text); });
          },
          arg<string>("jsonContent")),
  };
}

} // namespace vellacorde::command_table
