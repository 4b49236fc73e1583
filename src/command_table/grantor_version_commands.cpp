#include "command_table/command_groups.hpp"
#include "commands/grantor_versions.hpp"
#include "dispatch/reply.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> grantor_version_commands() {
  using namespace commands;
  using namespace dispatch;
  using std::string;
  return {
      command(
          "get_grantor_versions",
          [](sqlite::Connection &conn, encryption::Session &session, const string &grantor_id,
             const string &entity_type) -> Reply {
            return reply_with(get_grantor_versions(conn, session, grantor_id, entity_type),
                              [](const auto &versions) { return reply_text(versions); });
          },
          arg<string>("grantorId"), arg<string>("entityType")),
      command(
          "create_grantor_version",
          [](sqlite::Connection &conn, const string &grantor_id) -> Reply {
            return reply_with(create_grantor_version(conn, grantor_id),
                              [](const auto &version) { return reply_text(version); });
          },
          arg<string>("grantorId")),
      command(
          "restore_grantor_version",
          [](sqlite::Connection &conn, const string &version_id) -> Reply {
            return reply_with(restore_grantor_version(conn, version_id),
                              [](const auto &version) { return reply_text(version); });
          },
          arg<string>("versionId")),
  };
}

} // namespace vellacorde::command_table
