#include "command_table/command_groups.hpp"
#include "commands/terms.hpp"
#include "dispatch/reply.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> terms_commands() {
  using namespace dispatch;
  using std::string;
  namespace c = commands;
  auto text = [](const string &value) { return reply_text(value); };
  return {
      command(
          "generate_terms_command",
          [text](sqlite::Connection &conn, const string &trust_id) -> Reply {
            return reply_with(c::generate_terms_command(conn, trust_id), text);
          },
          arg<string>("trustId")),
      command(
          "generate_terms_preview_command",
          [text](sqlite::Connection &conn, encryption::Session &session,
                 const string &trust_id) -> Reply {
            return reply_with(c::generate_terms_preview_command(conn, session, trust_id), text);
          },
          arg<string>("trustId")),
      command(
          "generate_transfer_wording",
          [text](sqlite::Connection &conn, encryption::Session &session, const string &trust_id,
                 const string &asset_type) -> Reply {
            return reply_with(c::generate_transfer_wording(conn, session, trust_id, asset_type),
                              text);
          },
          arg<string>("trustId"), arg<string>("assetType")),
      command(
          "update_trust_terms",
          [](sqlite::Connection &conn, const string &trust_id, const string &terms) -> Reply {
            return reply_status(c::update_trust_terms(conn, trust_id, terms));
          },
          arg<string>("trustId"), arg<string>("terms")),
      command(
          "update_trust_terms_notarized",
          [](sqlite::Connection &conn, const string &trust_id, const bool &notarized) -> Reply {
            return reply_status(c::update_trust_terms_notarized(conn, trust_id, notarized));
          },
          arg<string>("trustId"), arg<bool>("notarized")),
  };
}

} // namespace vellacorde::command_table
