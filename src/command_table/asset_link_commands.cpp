/*
 * Declares the commands that read and replace the beneficiaries linked to an asset. Reading
 * replies with a list of texts; setting takes the ids as a list and returns no value.
 */
#include "command_table/command_groups.hpp"
#include "commands/asset_links.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> asset_link_commands() {
  return {
      command("get_asset_beneficiaries", run<&c::get_asset_beneficiaries>(reply_texts), kAssetId),
      command("set_asset_beneficiaries", run<&c::set_asset_beneficiaries>(), kAssetId,
              arg<std::vector<std::string>>("beneficiaryIds")),
  };
}

} // namespace vellacorde::command_table
