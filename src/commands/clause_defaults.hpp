#pragma once
// The first clause configuration of a new trust: one entry per clause template of the six
// standard categories, core clauses switched on, the clauses that contradict the trust type
// left out.
#include <string>
#include <string_view>

#include "support/json.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::commands {

// The entries as a JSON array; never fails (unreadable templates are passed over, and with no
// usable template the list is the single "core_id" entry).
Json default_clause_entries(sqlite::Connection &conn, std::string_view trust_type);

// The same list as the compact text stored in trust_clause_configs.clauses.
std::string default_clause_config_text(sqlite::Connection &conn, std::string_view trust_type);

} // namespace vellacorde::commands
