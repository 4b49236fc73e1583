#pragma once
// The rows of asset_beneficiaries: which beneficiaries receive an asset, and the trust checks a
// new link needs. All of them run on a connection whose lock the caller holds.
#include <optional>
#include <string>
#include <vector>

#include "store/record_types.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// The linked beneficiary ids of an asset, in the order the database yields them.
Result<std::vector<std::string>> read_asset_beneficiary_ids(sqlite::Connection &conn,
                                                            const std::string &asset_id);

// The trust the asset belongs to; an unknown asset gives "Query returned no rows".
Result<std::string> asset_trust_id(sqlite::Connection &conn, const std::string &asset_id);

// Removes every link of the asset.
Status delete_asset_links(sqlite::Connection &conn, const std::string &asset_id);

// Stores many links of one asset with two statements prepared once: the lookup of a
// beneficiary's trust and the insert that keeps a link already stored.
class AssetLinkWriter {
public:
  // Prepares the lookup, then the insert; the first that fails gives its error.
  static Result<AssetLinkWriter> prepare(sqlite::Connection &conn);

  // The trust of the beneficiary; none when no beneficiary has that id.
  Result<std::optional<std::string>> beneficiary_trust_id(const std::string &beneficiary_id);

  Status insert(const AssetLink &link);

private:
  AssetLinkWriter(sqlite::Statement owner, sqlite::Statement insert)
      : owner_(std::move(owner)), insert_(std::move(insert)) {}
  sqlite::Statement owner_;
  sqlite::Statement insert_;
};

} // namespace vellacorde::store
