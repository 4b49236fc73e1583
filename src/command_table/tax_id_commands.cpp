#include "command_table/command_groups.hpp"
#include "commands/tax_id.hpp"
#include "dispatch/reply.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> tax_id_commands() {
  using namespace commands;
  using namespace dispatch;
  using std::string;
  return {
      command(
          "get_trust_tax_id",
          [](sqlite::Connection &conn, encryption::Session &session,
             const string &trust_id) -> Reply {
            return reply_with(get_trust_tax_id(conn, session, trust_id),
                              [](const auto &tax_id) { return reply_optional_text(tax_id); });
          },
          arg<string>("trustId")),
      command(
          "set_trust_tax_id",
          [](sqlite::Connection &conn, encryption::Session &session, const string &trust_id,
             const string &tax_id) -> Reply {
            return reply_status(set_trust_tax_id(conn, session, trust_id, tax_id));
          },
          arg<string>("trustId"), arg<string>("taxId")),
      command(
          "clear_trust_tax_id",
          [](sqlite::Connection &conn, const string &trust_id) -> Reply {
            return reply_status(clear_trust_tax_id(conn, trust_id));
          },
          arg<string>("trustId")),
  };
}

} // namespace vellacorde::command_table
