#include "store/asset_link_rows.hpp"

#include "store/statements.hpp"

namespace vellacorde::store {

Result<std::vector<std::string>> read_asset_beneficiary_ids(sqlite::Connection &conn,
                                                            const std::string &asset_id) {
  auto query = conn.prepare("SELECT beneficiary_id FROM asset_beneficiaries WHERE asset_id = ?1");
  RETURN_IF_ERROR(query);
  query->bind(1, asset_id);
  return sqlite::read_all(*query, [](const sqlite::Statement &row) { return row.text(0); });
}

Result<std::string> asset_trust_id(sqlite::Connection &conn, const std::string &asset_id) {
  auto asset = conn.prepare("SELECT trust_id FROM assets WHERE id = ?1");
  RETURN_IF_ERROR(asset);
  asset->bind(1, asset_id);
  return sqlite::query_one(*asset, [](sqlite::Statement &row) { return row.text(0); });
}

Status delete_asset_links(sqlite::Connection &conn, const std::string &asset_id) {
  return run_statement(conn, "DELETE FROM asset_beneficiaries WHERE asset_id = ?1", asset_id);
}

Result<AssetLinkWriter> AssetLinkWriter::prepare(sqlite::Connection &conn) {
  auto owner = conn.prepare("SELECT trust_id FROM beneficiaries WHERE id = ?1");
  RETURN_IF_ERROR(owner);
  auto insert = conn.prepare(insert_sql<AssetLink>(OnConflict::ignore));
  RETURN_IF_ERROR(insert);
  return AssetLinkWriter(std::move(*owner), std::move(*insert));
}

Result<std::optional<std::string>>
AssetLinkWriter::beneficiary_trust_id(const std::string &beneficiary_id) {
  owner_.reset();
  owner_.bind(1, beneficiary_id);
  auto row = owner_.step();
  RETURN_IF_ERROR(row);
  if (!*row)
    return std::optional<std::string>();
  auto trust_id = owner_.text(0);
  RETURN_IF_ERROR(trust_id);
  return std::optional<std::string>(std::move(*trust_id));
}

Status AssetLinkWriter::insert(const AssetLink &link) {
  insert_.reset();
  bind_row(insert_, link);
  RETURN_IF_ERROR(insert_.run());
  return {};
}

} // namespace vellacorde::store
