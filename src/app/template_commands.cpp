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
              [](db::Database &db) -> Reply {
                return reply_with(c::get_templates(db),
                                  [](const Json &list) { return reply_json(list); });
              }),
      command(
          "import_template_update",
          [](db::Database &db, const string &json_content) -> Reply {
            return reply_with(c::import_template_update(db, json_content),
                              [](const string &text) { return reply_text(text); });
          },
          arg<string>("jsonContent")),
  };
}

} // namespace vellacorde::app
