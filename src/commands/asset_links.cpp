/*
 * Reads and replaces the links between an asset and its beneficiaries. Replacing clears the old
 * links and inserts the new ones inside one transaction, so a failure halfway restores the earlier
 * set.
 */
#include "commands/asset_links.hpp"

#include <fmt/format.h>

#include "commands/records.hpp"
#include "store/asset_link_rows.hpp"

namespace vellacorde::commands {

Result<std::vector<std::string>> get_asset_beneficiaries(sqlite::Connection &conn,
                                                         const std::string &asset_id) {
  return store::read_asset_beneficiary_ids(conn, asset_id);
}

Status set_asset_beneficiaries(sqlite::Connection &conn, const std::string &asset_id,
                               const std::vector<std::string> &beneficiary_ids) {

  // Looked up before the transaction begins, so a failure here has nothing to roll back.
  ASSIGN_OR_RETURN(auto trust_id, store::asset_trust_id(conn, asset_id));

  ASSIGN_OR_RETURN(auto transaction, sqlite::Transaction::begin(conn));
  // Once the transaction is open, failures before the commit return through this helper.
  auto undo = [&](Error error) { return fail(rolled_back(conn, transaction, error)); };

  // With an empty list the loop below does nothing, and the asset ends up without links.
  if (auto cleared = store::delete_asset_links(conn, asset_id); !cleared)
    return undo(cleared.error());

  auto writer = store::AssetLinkWriter::prepare(conn);
  if (!writer)
    return undo(writer.error());
  for (const auto &beneficiary_id : beneficiary_ids) {
    // A link never crosses trusts; a beneficiary that does not exist is left to the foreign key.
    auto owner_trust = writer->beneficiary_trust_id(beneficiary_id);
    if (!owner_trust)
      return undo(owner_trust.error());
    // The outer layer is the lookup's success, the inner one whether a trust was found.
    if (*owner_trust && **owner_trust != trust_id)
      return undo(
          Error{ErrorCode::other, fmt::format(kForeignBeneficiary, beneficiary_id, asset_id)});
    if (auto done = writer->insert(store::AssetLink{asset_id, beneficiary_id, trust_id}); !done)
      return undo(done.error());
  }
  return transaction.commit();
}

} // namespace vellacorde::commands
