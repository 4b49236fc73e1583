#pragma once
// Commands over the clause templates and a trust's clause configuration.
#include <string>

#include "db/database.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace vellacorde::commands {

// Every template in the order added, each in its value form (keys sorted, a NULL category as
// null); a NULL in any other listed column fails the whole list.
Result<Json> get_templates(sqlite::Connection &conn);

// Compact JSON text {"clauses": <stored document as a string>}; "[]" stands in only when the
// trust has no configuration row, a failing read fails the command.
Result<std::string> get_trust_clause_configs(sqlite::Connection &conn, const std::string &trust_id);

// Replaces the stored document as given; only a text beyond the JSON limits is refused (see
// services::check_clause_config_text). A trust that has no
// configuration row gets one; an id that names no trust changes nothing and is no failure.
Status save_trust_clause_configs(sqlite::Connection &conn, const std::string &trust_id,
                                 const std::string &clauses);

} // namespace vellacorde::commands
