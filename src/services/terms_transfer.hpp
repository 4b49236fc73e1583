#pragma once
// The wording by which a grantor transfers one kind of asset to the trustee.
#include <string>
#include <string_view>

#include "encryption/session.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::services {

// The asset-assignment template of an asset type (compared exactly; every unlisted type,
// the empty text included, takes "asset_assignment_other").
std::string_view transfer_template_id(std::string_view asset_type);

// The text used when the template cannot be read: one for "insurance", one for every other type.
std::string_view transfer_fallback_text(std::string_view asset_type);

// The template of the asset type filled with the trust's values (reveal off). {{EFFECTIVE_DATE}}
// and placeholders without a value stay as written, for the caller to complete.
Result<std::string> transfer_wording(sqlite::Connection &conn, const encryption::Session &session,
                                     const std::string &trust_id, std::string_view asset_type);

} // namespace vellacorde::services
