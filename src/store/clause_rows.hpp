#pragma once
// The clause templates and each trust's stored clause configuration (trust_clause_configs).
// All of them run on a connection whose lock the caller holds.
#include <cstdint>
#include <string>
#include <vector>

#include "store/record_types.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// Every clause template in the order it was added.
Result<std::vector<ClauseTemplate>> read_clause_templates(sqlite::Connection &conn);

// The trust's configuration text; a trust without one gives "Query returned no rows".
Result<std::string> read_clause_config(sqlite::Connection &conn, const std::string &trust_id);

// Replaces the trust's stored configuration text; gives the number of rows changed (0 when the
// trust has none yet).
Result<std::int64_t> update_clause_config(sqlite::Connection &conn, const std::string &trust_id,
                                          const std::string &clauses);

// The configuration reads of a whole-database pass, prepared once. Whether it could be
// prepared is the caller's choice to make: `clause_config_reader` gives the prepare's result.
Result<sqlite::Statement> clause_config_reader(sqlite::Connection &conn);

// The trust's configuration text through a statement of clause_config_reader, left reset.
Result<std::string> read_clause_config(sqlite::Statement &reader, const std::string &trust_id);

} // namespace vellacorde::store
