/*
 * Reads and changes the links between assets and beneficiaries, and looks up which trust an asset
 * or a beneficiary belongs to. The free functions prepare a statement on each call, while
 * AssetLinkWriter keeps its two and rebinds them for each link. Its insert compares no trusts
 * itself: asset_trust_id and beneficiary_trust_id give the caller the two values to compare
 * beforehand.
 */
#include "store/asset_link_rows.hpp"

#include "store/statements.hpp"

namespace vellacorde::store {

Result<std::vector<std::string>> read_asset_beneficiary_ids(sqlite::Connection &conn,
                                                            const std::string &asset_id) {
  ASSIGN_OR_RETURN(
      auto query,
      conn.prepare("SELECT beneficiary_id FROM asset_beneficiaries WHERE asset_id = ?1"));
  query.bind(1, asset_id);
  return sqlite::read_all(query, [](const sqlite::Statement &row) { return row.text(0); });
}

Result<std::string> asset_trust_id(sqlite::Connection &conn, const std::string &asset_id) {
  ASSIGN_OR_RETURN(auto asset, conn.prepare("SELECT trust_id FROM assets WHERE id = ?1"));
  asset.bind(1, asset_id);
  return sqlite::query_one(asset, [](sqlite::Statement &row) { return row.text(0); });
}

Status delete_asset_links(sqlite::Connection &conn, const std::string &asset_id) {
  return run_statement(conn, "DELETE FROM asset_beneficiaries WHERE asset_id = ?1", asset_id);
}

Result<AssetLinkWriter> AssetLinkWriter::prepare(sqlite::Connection &conn) {
  ASSIGN_OR_RETURN(auto owner, conn.prepare("SELECT trust_id FROM beneficiaries WHERE id = ?1"));
  ASSIGN_OR_RETURN(auto insert, conn.prepare(insert_sql<AssetLink>(OnConflict::ignore)));
  return AssetLinkWriter(std::move(owner), std::move(insert));
}

Result<std::optional<std::string>>
AssetLinkWriter::beneficiary_trust_id(const std::string &beneficiary_id) {
  // The previous lookup stopped at its first row, which leaves the statement in the middle of its
  // query; SQLite refuses new bindings until it is reset.
  owner_.reset();
  owner_.bind(1, beneficiary_id);
  ASSIGN_OR_RETURN(auto row, owner_.step());
  // No row is a successful answer with an empty optional, kept apart from a failed step, which
  // returns an error.
  if (!row)
    return std::optional<std::string>();
  ASSIGN_OR_RETURN(auto trust_id, owner_.text(0));
  return std::optional<std::string>(std::move(trust_id));
}

Status AssetLinkWriter::insert(const AssetLink &link) {
  insert_.reset();
  bind_row(insert_, link);
  RETURN_IF_ERROR(insert_.run());
  return {};
}

} // namespace vellacorde::store
