#pragma once
// The rows of grantor_versions: a grantor's numbered earlier states, and the grantor columns a
// version keeps (every version column but its own id, grantor, number and time). All of them run
// on a connection whose lock the caller holds; values are as stored (protected ones encrypted).
#include <cstdint>
#include <string>
#include <vector>

#include "store/records.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// The trust the grantor belongs to; an unknown grantor gives "Query returned no rows".
Result<std::string> grantor_trust_id(sqlite::Connection &conn, const std::string &grantor_id);

// One more than the grantor's highest version number; 1 when it has none, when that number is
// the largest there is or when the numbering query fails.
std::int32_t next_version_number(sqlite::Connection &conn, const std::string &grantor_id);

// Copies the grantor's present values of the kept columns into `version`; an unknown grantor
// gives "Query returned no rows".
Status read_grantor_state(sqlite::Connection &conn, const std::string &grantor_id,
                          GrantorVersion &version);

Status insert_grantor_version(sqlite::Connection &conn, const GrantorVersion &version);

// The grantor's versions, highest first.
Result<std::vector<GrantorVersion>> read_grantor_versions(sqlite::Connection &conn,
                                                          const std::string &grantor_id);

// One version by its id; an unknown id gives "Query returned no rows".
Result<GrantorVersion> read_grantor_version(sqlite::Connection &conn,
                                            const std::string &version_id);

// Writes the version's kept columns back onto its grantor, with `updated_at` = `time`.
Status restore_grantor_fields(sqlite::Connection &conn, const GrantorVersion &version,
                              const std::string &time);

} // namespace vellacorde::store
