#include "command_table/command_groups.hpp"
#include "commands/asset_links.hpp"
#include "dispatch/reply.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> asset_link_commands() {
  using namespace commands;
  using namespace dispatch;
  using std::string;
  return {
      command(
          "get_asset_beneficiaries",
          [](sqlite::Connection &conn, const string &asset_id) -> Reply {
            return reply_with(get_asset_beneficiaries(conn, asset_id),
                              [](const auto &ids) { return reply_texts(ids); });
          },
          arg<string>("assetId")),
      command(
          "set_asset_beneficiaries",
          [](sqlite::Connection &conn, const string &asset_id,
             const std::vector<string> &beneficiary_ids) -> Reply {
            return reply_status(set_asset_beneficiaries(conn, asset_id, beneficiary_ids));
          },
          arg<string>("assetId"), arg<std::vector<string>>("beneficiaryIds")),
  };
}

} // namespace vellacorde::command_table
