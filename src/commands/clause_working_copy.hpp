#pragma once
// Working copies of a trust's clause configuration: saved beside the configuration and
// moved into place, newest first, by flush_temp_to_final.
#include <optional>
#include <string>

#include "db/database.hpp"
#include "support/result.hpp"

namespace vellacorde::commands {

Result<bool> check_temp_exists(sqlite::Connection &conn, const std::string &trust_id);
// JSON text {"clauses": <newest copy as a string, or null>}; a failed read counts as none.
Result<std::string> get_temp_clause_configs(sqlite::Connection &conn, const std::string &trust_id);
Status save_temp_clause_configs(sqlite::Connection &conn, const std::string &trust_id,
                                const std::string &clauses);
// Makes the newest copy the configuration and drops every copy in one transaction, then
// regenerates the terms when the trust asks for it. No copy: nothing happens.
Status flush_temp_to_final(db::Database &db, const std::string &trust_id);

} // namespace vellacorde::commands
