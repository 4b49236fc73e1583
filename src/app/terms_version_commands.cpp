/*
 * Declares the commands that list a trust's terms versions, show one version and revert to one.
 * All three hand the database and their ids to a function in commands/terms_versions.hpp and reply
 * with the text it returns.
 */
#include "app/command_groups.hpp"
#include "commands/terms_versions.hpp"
#include "lib/reply.hpp"

namespace vellacorde::app {

std::vector<lib::Command> terms_version_commands() {
  using namespace lib;
  using std::string;
  namespace c = commands;
  return {
      command(
          "get_terms_versions",
          [](db::Database &db, const string &trust_id) -> Reply {
            return reply_with(c::get_terms_versions(db, trust_id), reply_text);
          },
          arg<string>("trustId")),
      command(
          "get_version_detail",
          [](db::Database &db, const string &version_id) -> Reply {
            return reply_with(c::get_version_detail(db, version_id), reply_text);
          },
          arg<string>("versionId")),
      command(
          "revert_to_version",
          [](db::Database &db, const string &trust_id, const string &version_id) -> Reply {
            // The trust id goes before the version id, matching the arg entries below. Both are
            // strings, so exchanging them would compile and look up the wrong records.
            return reply_with(c::revert_to_version(db, trust_id, version_id), reply_text);
          },
          arg<string>("trustId"), arg<string>("versionId")),
  };
}

} // namespace vellacorde::app
