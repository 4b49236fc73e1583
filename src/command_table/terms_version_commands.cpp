#include "command_table/command_groups.hpp"
#include "commands/terms_versions.hpp"
#include "dispatch/reply.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> terms_version_commands() {
  using namespace dispatch;
  using std::string;
  namespace c = commands;
  return {
      command(
          "get_terms_versions",
          [](sqlite::Connection &conn, const string &trust_id) -> Reply {
            return reply_with(c::get_terms_versions(conn, trust_id), reply_text);
          },
          arg<string>("trustId")),
      command(
          "get_version_detail",
          [](sqlite::Connection &conn, const string &version_id) -> Reply {
            return reply_with(c::get_version_detail(conn, version_id), reply_text);
          },
          arg<string>("versionId")),
      command(
          "revert_to_version",
          [](sqlite::Connection &conn, const string &trust_id, const string &version_id) -> Reply {
            return reply_with(c::revert_to_version(conn, trust_id, version_id), reply_text);
          },
          arg<string>("trustId"), arg<string>("versionId")),
  };
}

} // namespace vellacorde::command_table
