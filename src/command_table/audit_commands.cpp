#include "command_table/command_groups.hpp"
#include "commands/audit.hpp"
#include "dispatch/reply.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> audit_commands() {
  using namespace commands;
  using namespace dispatch;
  using std::optional;
  return {
      command(
          "get_audit_logs",
          [](sqlite::Connection &conn, const optional<std::string> &trust_id,
             const optional<std::uint32_t> &limit) -> Reply {
            return reply_with(get_audit_logs(conn, trust_id, limit),
                              [](const auto &entries) { return reply_text(entries); });
          },
          arg<optional<std::string>>("trustId"), arg<optional<std::uint32_t>>("limit")),
  };
}

} // namespace vellacorde::command_table
