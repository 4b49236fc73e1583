#pragma once
// One-time recovery codes: three groups of four characters joined by "-"; only their SHA-256
// hashes are stored.
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace vellacorde::encryption {

// Letters without I and O, digits without 0 and 1: 32 characters, one per five random bits.
inline constexpr std::string_view RECOVERY_CODE_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t kRecoveryCodeCount = 8;

struct RecoveryCode {
  std::string code;
  std::string hash;
};

// Eight fresh codes; fails only when the secure random generator does.
Result<std::vector<RecoveryCode>> generate_recovery_codes();

// SHA-256 (lower-case hex) of the code with white space trimmed at both ends, upper-cased
// with the full Unicode mapping and every "-" removed.
std::string hash_recovery_code(std::string_view typed);

} // namespace vellacorde::encryption
