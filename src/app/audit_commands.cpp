/*
 * Declares get_audit_logs for the dispatcher. Its handler passes an optional trust id and an
 * optional limit on to the function of the same name, then replies with the entries it returns.
 */
#include "app/command_groups.hpp"
#include "commands/audit.hpp"
#include "lib/reply.hpp"

namespace vellacorde::app {

std::vector<lib::Command> audit_commands() {
  using namespace commands;
  using namespace lib;
  using std::optional;
  return {
      command(
          "get_audit_logs",
          [](sqlite::Connection &conn, const optional<std::string> &trust_id,
             const optional<std::uint32_t> &limit) -> Reply {
            // The entries are taken as auto, so this declaration need not name the type that
            // get_audit_logs returns.
            return reply_with(get_audit_logs(conn, trust_id, limit),
                              [](const auto &entries) { return reply_text(entries); });
          },
          arg<optional<std::string>>("trustId"), arg<optional<std::uint32_t>>("limit")),
  };
}

} // namespace vellacorde::app
