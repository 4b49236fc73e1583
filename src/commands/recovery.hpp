#pragma once
// Issuing, checking and redeeming recovery codes.
#include <string>
#include <vector>

#include "db/database.hpp"
#include "encryption/passphrase_change.hpp"
#include "encryption/recovery_codes.hpp"
#include "support/result.hpp"

namespace vellacorde::commands {

// The codes are drawn before the connection guard is taken; get_recovery_codes stores their
// hashes and answers them.
Result<std::vector<encryption::RecoveryCode>> draw_recovery_codes();
Result<std::vector<std::string>> get_recovery_codes(sqlite::Connection &conn,
                                                    encryption::Session &session,
                                                    std::vector<encryption::RecoveryCode> &codes);
Result<bool> verify_recovery_code(sqlite::Connection &conn, const std::string &code);

// What a reset needs before the connection guard is taken: the new passphrase checked and a new
// key wrapped under it (slow by design, so kept out of the guard), and the typed code hashed.
struct RecoveryReset {
  std::string code_hash;
  encryption::NewPassphrase change;
};
Result<RecoveryReset> prepare_recovery_reset(const std::string &recovery_code,
                                             const std::string &new_passphrase);
Result<std::string> reset_passphrase_with_recovery(sqlite::Connection &conn,
                                                   encryption::Session &session,
                                                   const RecoveryReset &reset);

} // namespace vellacorde::commands
