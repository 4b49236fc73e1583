#include "command_table/command_groups.hpp"
#include "commands/trusts.hpp"
#include "dispatch/reply.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> trust_commands() {
  using namespace commands;
  using namespace dispatch;
  using std::optional;
  using std::string;
  return {
      command("get_trusts",
              [](sqlite::Connection &conn) -> Reply {
                return reply_with(get_trusts(conn), [](const auto &t) { return reply_text(t); });
              }),
      command(
          "get_trust",
          [](sqlite::Connection &conn, const string &id) -> Reply {
            return reply_with(get_trust(conn, id), [](const auto &t) { return reply_text(t); });
          },
          arg<string>("id")),
      command(
          "create_trust", before(check_new_trust),
          [](sqlite::Connection &conn, const string &name, const string &trust_type,
             const optional<string> &state, const optional<string> &effective_date) -> Reply {
            return reply_with(create_trust(conn, name, trust_type, state, effective_date),
                              [](const auto &t) { return reply_text(t); });
          },
          arg<string>("name"), arg<string>("trustType"), arg<optional<string>>("state"),
          arg<optional<string>>("effectiveDate")),
      command(
          "update_trust",
          before([](const string &, const optional<string> &name,
                    const optional<string> &trust_type, const optional<string> &state,
                    const optional<string> &effective_date, const optional<bool> &is_draft) {
            return check_trust_changes({name, trust_type, state, effective_date, is_draft});
          }),
          [](sqlite::Connection &conn, const string &id, const optional<string> &name,
             const optional<string> &trust_type, const optional<string> &state,
             const optional<string> &effective_date, const optional<bool> &is_draft) -> Reply {
            TrustChanges changes{name, trust_type, state, effective_date, is_draft};
            return reply_with(update_trust(conn, id, changes),
                              [](const auto &t) { return reply_text(t); });
          },
          arg<string>("id"), arg<optional<string>>("name"), arg<optional<string>>("trustType"),
          arg<optional<string>>("state"), arg<optional<string>>("effectiveDate"),
          arg<optional<bool>>("isDraft")),
      command(
          "delete_trust",
          [](sqlite::Connection &conn, const string &id) -> Reply {
            return reply_status(delete_trust(conn, id));
          },
          arg<string>("id")),
  };
}

} // namespace vellacorde::command_table
