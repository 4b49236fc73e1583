#pragma once
// Commands that generate, preview and store a trust's terms, and the transfer wording.
#include <string>

#include "db/database.hpp"
#include "encryption/session.hpp"
#include "support/result.hpp"

namespace vellacorde::commands {

// The assembled terms, placeholders unfilled; stores nothing.
Result<std::string> generate_terms_command(sqlite::Connection &conn, const std::string &trust_id);
// The final terms with values, reveal off; stores nothing.
Result<std::string> generate_terms_preview_command(sqlite::Connection &conn,
                                                   const encryption::Session &session,
                                                   const std::string &trust_id);
Result<std::string> generate_transfer_wording(sqlite::Connection &conn,
                                              const encryption::Session &session,
                                              const std::string &trust_id,
                                              const std::string &asset_type);
// An id that names no trust changes nothing and is no failure.
Status update_trust_terms(sqlite::Connection &conn, const std::string &trust_id,
                          const std::string &terms);
Status update_trust_terms_notarized(sqlite::Connection &conn, const std::string &trust_id,
                                    bool notarized);

} // namespace vellacorde::commands
