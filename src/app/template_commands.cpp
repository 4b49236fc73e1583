/*
 * Declares the commands that list the clause templates and import an update to them. The import
 * has two steps: read_template_update turns the JSON text into entries, and the handler then
 * stores them through the connection.
 */
#include "app/command_groups.hpp"
#include "commands/clauses.hpp"
#include "commands/templates.hpp"
#include "lib/reply.hpp"

namespace vellacorde::app {

std::vector<lib::Command> template_commands() {
  using namespace lib;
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
            // Only the parsed entries are used here; the JSON text still arrives as an argument
            // but is left unnamed.
            return reply_with(c::import_template_update(conn, entries),
                              [](const string &text) { return reply_text(text); });
          },
          arg<string>("jsonContent")),
  };
}

} // namespace vellacorde::app
