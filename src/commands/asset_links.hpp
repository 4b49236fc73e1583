#pragma once
// Which of a trust's beneficiaries receive an asset: rows of asset_beneficiaries.
#include <string>
#include <vector>

#include "db/database.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::commands {

inline constexpr const char *kForeignBeneficiary =
    "Beneficiary {} belongs to another trust than asset {}";

Result<std::vector<std::string>> get_asset_beneficiaries(sqlite::Connection &conn,
                                                         const std::string &asset_id);
// Replaces the asset's links by `beneficiary_ids` (repeats ignored) in one transaction. Every
// beneficiary must belong to the asset's trust.
Status set_asset_beneficiaries(sqlite::Connection &conn, const std::string &asset_id,
                               const std::vector<std::string> &beneficiary_ids);

} // namespace vellacorde::commands
