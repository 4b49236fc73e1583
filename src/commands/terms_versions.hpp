#pragma once
// Stored versions of a trust's terms: listed, shown, and written back into the trust.
#include <string>

#include "db/database.hpp"
#include "support/result.hpp"

namespace vellacorde::commands {

// JSON text of the trust's versions, highest version number first.
Result<std::string> get_terms_versions(sqlite::Connection &conn, const std::string &trust_id);
// JSON text of one version.
Result<std::string> get_version_detail(sqlite::Connection &conn, const std::string &version_id);
// Writes the version's text into its own trust's terms and answers that text. A version of
// another trust reads as no version.
Result<std::string> revert_to_version(sqlite::Connection &conn, const std::string &trust_id,
                                      const std::string &version_id);

} // namespace vellacorde::commands
