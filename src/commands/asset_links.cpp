#include "commands/asset_links.hpp"

#include <fmt/format.h>

#include "commands/records.hpp"
#include "store/statements.hpp"

namespace vellacorde::commands {

Result<std::vector<std::string>> read_asset_beneficiary_ids(sqlite::Connection &conn,
                                                            const std::string &asset_id) {
  auto query = conn.prepare("SELECT beneficiary_id FROM asset_beneficiaries WHERE asset_id = ?1");
  if (!query)
    return fail(query.error());
  query->bind(1, asset_id);
  std::vector<std::string> ids;
  while (true) {
    auto row = query->step();
    if (!row)
      return fail(row.error());
    if (!*row)
      return ids;
    auto id = query->text(0);
    if (!id)
      return fail(id.error());
    ids.push_back(std::move(*id));
  }
}

Result<std::vector<std::string>> get_asset_beneficiaries(db::Database &db,
                                                         const std::string &asset_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  return read_asset_beneficiary_ids(lock->conn(), asset_id);
}

Status set_asset_beneficiaries(db::Database &db, const std::string &asset_id,
                               const std::vector<std::string> &beneficiary_ids) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto &conn = lock->conn();

  auto asset = conn.prepare("SELECT trust_id FROM assets WHERE id = ?1");
  if (!asset)
    return fail(asset.error());
  asset->bind(1, asset_id);
  auto trust_id = sqlite::query_one(*asset, [](sqlite::Statement &row) { return row.text(0); });
  if (!trust_id)
    return fail(trust_id.error());

  auto transaction = sqlite::Transaction::begin(conn);
  if (!transaction)
    return fail(transaction.error());
  auto undo = [&](std::string error) { return fail(rolled_back(conn, *transaction, error)); };

  auto clear = conn.prepare("DELETE FROM asset_beneficiaries WHERE asset_id = ?1");
  if (!clear)
    return undo(clear.error());
  clear->bind(1, asset_id);
  if (auto done = clear->run(); !done)
    return undo(done.error());

  auto owner = conn.prepare("SELECT trust_id FROM beneficiaries WHERE id = ?1");
  if (!owner)
    return undo(owner.error());
  auto insert = conn.prepare(store::insert_sql<store::AssetLink>(store::OnConflict::ignore));
  if (!insert)
    return undo(insert.error());
  for (const auto &beneficiary_id : beneficiary_ids) {
    // A link never crosses trusts; a beneficiary that does not exist is left to the foreign key.
    owner->reset();
    owner->bind(1, beneficiary_id);
    auto row = owner->step();
    if (!row)
      return undo(row.error());
    if (*row) {
      auto owner_trust = owner->text(0);
      if (!owner_trust)
        return undo(owner_trust.error());
      if (*owner_trust != *trust_id)
        return undo(fmt::format(kForeignBeneficiary, beneficiary_id, asset_id));
    }
    insert->reset();
    store::bind_row(*insert, store::AssetLink{asset_id, beneficiary_id, *trust_id});
    if (auto done = insert->run(); !done)
      return undo(done.error());
  }
  return transaction->commit();
}

} // namespace vellacorde::commands
