/*
 * Registers the commands that read and replace an asset's beneficiary links.
 */
#include "commands/asset_links.hpp"
#include "lib/handlers.hpp"
#include "lib/reply.hpp"

namespace vellacorde::lib {

void add_asset_link_handlers(HandlerMap &map) {
  using namespace commands;
  map["get_asset_beneficiaries"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(get_asset_beneficiaries(*db, a.text(0)),
                      [](const auto &ids) { return reply_texts(ids); });
  };
  // Argument 1 is the complete new list, not additions: sending one id drops the other links of
  // that asset.
  map["set_asset_beneficiaries"] = [](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_status(set_asset_beneficiaries(*db, a.text(0), a.text_list(1)));
  };
}

} // namespace vellacorde::lib
