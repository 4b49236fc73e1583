#pragma once
// Issuing, checking and redeeming recovery codes.
#include <string>
#include <vector>

#include "db/database.hpp"
#include "support/result.hpp"

namespace vellacorde::commands {

Result<std::vector<std::string>> get_recovery_codes(db::Database &db);
Result<bool> verify_recovery_code(db::Database &db, const std::string &code);
Result<std::string> reset_passphrase_with_recovery(db::Database &db,
                                                   const std::string &recovery_code,
                                                   const std::string &new_passphrase);

} // namespace vellacorde::commands
