#pragma once
// The rows of terms_versions: a trust's stored terms versions. Both reads run on a connection
// whose lock the caller holds.
#include <string>
#include <vector>

#include "store/records.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// The trust's versions, highest version number first (equal numbers: the later-inserted first).
Result<std::vector<TermsVersion>> read_terms_versions(sqlite::Connection &conn,
                                                      const std::string &trust_id);

// One version; an unknown id gives "Query returned no rows".
Result<TermsVersion> read_terms_version(sqlite::Connection &conn, const std::string &version_id);

} // namespace vellacorde::store
