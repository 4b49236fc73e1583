/*
 * Makes recovery codes and hashes typed ones for comparison. Both paths hash the upper-case
 * characters without dashes, so a code matches however its dashes were typed. A change to this
 * form on one side only would make stored hashes unmatchable.
 */
#include "encryption/recovery_codes.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstring>

#include "encryption/crypto.hpp"

namespace vellacorde::encryption {
namespace {

constexpr int kGroups = 3;
constexpr int kGroupLength = 4;

std::string strip_dashes(std::string text) {
  std::erase(text, '-');
  return text;
}

} // namespace

Result<std::vector<RecoveryCode>> generate_recovery_codes() {
  constexpr std::size_t kCharsPerCode = kGroups * kGroupLength;
  // Draws the randomness in one call: 8 codes of 12 characters at 4 bytes each, 384 bytes.
  ASSIGN_OR_RETURN(auto random,
                   random_bytes(kRecoveryCodeCount * kCharsPerCode * sizeof(std::uint32_t)));
  std::vector<RecoveryCode> codes;
  codes.reserve(kRecoveryCodeCount);
  std::size_t offset = 0;
  for (std::size_t n = 0; n < kRecoveryCodeCount; ++n) {
    std::string code;
    for (int group = 0; group < kGroups; ++group) {
      if (group > 0)
        code.push_back('-');
      for (int i = 0; i < kGroupLength; ++i) {
        std::uint32_t value = 0;
        std::memcpy(&value, random.data() + offset, sizeof value);
        offset += sizeof value;
        // The low five bits pick one of 32 characters, each equally likely; a value of 37 gives
        // index 5, "F". An alphabet of another length would need a different reduction.
        code.push_back(RECOVERY_CODE_ALPHABET[value & 31]);
      }
    }
    // Hashed before the code is moved into the result.
    std::string hash = sha256_hex(strip_dashes(code));
    codes.push_back(RecoveryCode{std::move(code), std::move(hash)});
  }
  wipe(random);
  return codes;
}

std::string hash_recovery_code(std::string_view typed) {
  auto text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(typed.data(), static_cast<int32_t>(typed.size())));
  // Trim by the White_Space property, as the user may paste the code with any kind of space.
  int32_t start = 0;
  int32_t end = text.length();
  while (start < end && u_isUWhiteSpace(text.char32At(start)))
    start = text.moveIndex32(start, 1);
  while (end > start) {
    // Steps back by whole code points, so a surrogate pair is never split; end stays exclusive.
    int32_t before = text.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(text.char32At(before)))
      break;
    end = before;
  }
  icu::UnicodeString trimmed(text, start, end - start);
  // The root locale keeps the hash independent of the desktop's language.
  trimmed.toUpper(icu::Locale::getRoot());
  std::string normalised;
  trimmed.toUTF8String(normalised);
  return sha256_hex(strip_dashes(std::move(normalised)));
}

} // namespace vellacorde::encryption
