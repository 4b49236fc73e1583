#include "encryption/lock_state.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <limits>
#include <mutex>

#include "support/base64.hpp"
#include "support/time.hpp"

namespace vellacorde::encryption {
namespace {

// A poisoned-lock condition does not exist for this state: std::mutex has none, and every
// operation leaves the fields consistent before it releases.
std::unique_lock<std::mutex> take(const Session &session) {
  return std::unique_lock<std::mutex>(session.mutex);
}

std::uint64_t now_seconds() {
  auto now = timeutil::now_unix_seconds();
  return now < 0 ? 0 : static_cast<std::uint64_t>(now);
}

struct VerifierParts {
  std::string salt;
  std::string hash;
};

std::optional<VerifierParts> split_verifier(std::string_view verifier) {
  auto colon = verifier.find(':');
  if (colon == std::string_view::npos || verifier.find(':', colon + 1) != std::string_view::npos)
    return std::nullopt;
  return VerifierParts{std::string(verifier.substr(0, colon)),
                       std::string(verifier.substr(colon + 1))};
}

std::optional<VerifierParts> held_verifier_parts(const Session &session) {
  auto guard = take(session);
  const auto &hash = session.passphrase_hash;
  if (!hash)
    return std::nullopt;
  return split_verifier(*hash);
}

bool is_alphanumeric(UChar32 c) {
  if (u_isUAlphabetic(c))
    return true;
  auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

} // namespace

void init_from_settings(Session &session, std::optional<std::string> verifier, bool locked) {
  auto guard = take(session);
  auto &s = session;
  s.passphrase_hash = std::move(verifier);
  s.is_locked = locked;
  s.failed_attempts = 0;
  s.lockout_until.reset();
}

bool is_passphrase_set(const Session &session) {
  auto guard = take(session);
  return session.passphrase_hash.has_value();
}

bool is_app_locked(const Session &session) {
  auto guard = take(session);
  return session.is_locked;
}

void set_lock_state(Session &session, bool locked) {
  auto guard = take(session);
  session.is_locked = locked;
}

bool data_locked(const Session &session, bool passphrase_stored, bool app_lock_enabled) {
  auto guard = take(session);
  const auto &s = session;
  if (passphrase_stored && !s.data_key)
    return true;
  return app_lock_enabled && s.is_locked;
}

void lock_app(Session &session) { set_lock_state(session, true); }

void force_unlock(Session &session) { set_lock_state(session, false); }

bool unlock_app(Session &session, std::string_view passphrase) {
  auto parts = held_verifier_parts(session);
  if (!parts || !verify_passphrase(passphrase, parts->salt, parts->hash))
    return false;
  auto guard = take(session);
  auto &s = session;
  s.is_locked = false;
  s.data_key = derive_data_key(passphrase, parts->salt);
  return true;
}

std::optional<DataKey> check_passphrase(const Session &session, std::string_view passphrase) {
  auto parts = held_verifier_parts(session);
  if (!parts || !verify_passphrase(passphrase, parts->salt, parts->hash))
    return std::nullopt;
  return derive_data_key(passphrase, parts->salt);
}

void allow_first_recovery_codes(Session &session) {
  auto guard = take(session);
  session.first_codes_pending = true;
}

bool first_recovery_codes_allowed(const Session &session) {
  auto guard = take(session);
  return session.first_codes_pending;
}

void first_recovery_codes_issued(Session &session) {
  auto guard = take(session);
  session.first_codes_pending = false;
}

FailedAttempt record_failed_attempt(Session &session) {
  auto guard = take(session);
  auto &s = session;
  // Saturates instead of wrapping back to a count below the lock-out threshold.
  if (s.failed_attempts < std::numeric_limits<std::uint32_t>::max())
    s.failed_attempts += 1;
  FailedAttempt result{s.failed_attempts, std::nullopt};
  if (s.failed_attempts >= kFailuresBeforeLockout) {
    s.lockout_until = now_seconds() + kLockoutSeconds;
    s.is_locked = true;
    result.lockout_until = s.lockout_until;
  }
  return result;
}

FailedAttempt counted_failed_attempts(const Session &session) {
  auto guard = take(session);
  return FailedAttempt{session.failed_attempts, session.lockout_until};
}

void restore_counted_failed_attempts(Session &session, const FailedAttempt &counted) {
  auto guard = take(session);
  session.failed_attempts = counted.count;
  session.lockout_until = counted.lockout_until;
}

void restore_failed_attempts(Session &session, std::uint32_t count) {
  auto guard = take(session);
  session.failed_attempts = count;
}

void reset_failed_attempts(Session &session) {
  auto guard = take(session);
  auto &s = session;
  s.failed_attempts = 0;
  s.lockout_until.reset();
}

Status validate_passphrase_format(std::string_view passphrase) {
  if (passphrase.size() < kMinPassphraseBytes)
    return fail("Passphrase must be at least 8 characters");
  if (passphrase.find_first_of("0123456789") == std::string_view::npos)
    return fail("Passphrase must include at least one number");
  bool has_symbol = false;
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(passphrase.data());
  const auto length = static_cast<std::int32_t>(passphrase.size());
  for (std::int32_t i = 0; i < length && !has_symbol;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // A byte that starts no character decodes as a negative value: not a letter or digit.
    has_symbol = c < 0 || !is_alphanumeric(c);
  }
  if (!has_symbol)
    return fail("Passphrase must include at least one symbol (!@#$%^&*...)");
  return {};
}

Result<std::string> generate_salt() {
  auto salt = random_bytes(kSaltBytes);
  RETURN_IF_ERROR(salt);
  return base64::encode(*salt);
}

Result<std::string> make_verifier(std::string_view passphrase) {
  auto salt = random_bytes(kSaltBytes);
  RETURN_IF_ERROR(salt);
  auto hash = pbkdf2_sha256(passphrase, *salt, kVerifierIterations);
  RETURN_IF_ERROR(hash);
  std::string_view hash_bytes(reinterpret_cast<const char *>(hash->bytes.data()),
                              hash->bytes.size());
  return base64::encode(*salt) + ":" + base64::encode(hash_bytes);
}

Result<std::string> set_app_passphrase(Session &session, std::string_view passphrase) {
  auto verifier = make_verifier(passphrase);
  RETURN_IF_ERROR(verifier);
  auto guard = take(session);
  auto &s = session;
  s.is_locked = true;
  s.passphrase_hash = *verifier;
  return verifier;
}

void set_held_verifier(Session &session, std::string verifier) {
  auto guard = take(session);
  session.passphrase_hash = std::move(verifier);
}

bool verify_passphrase(std::string_view passphrase, std::string_view salt_b64,
                       std::string_view expected_hash_b64) {
  auto salt = base64::decode(salt_b64);
  if (!salt)
    return false;
  auto expected = base64::decode(expected_hash_b64);
  if (!expected)
    return false;
  auto hash = pbkdf2_sha256(passphrase, *salt, kVerifierIterations);
  if (!hash)
    return false;
  return constant_time_equal(
      std::string_view(reinterpret_cast<const char *>(hash->bytes.data()), hash->bytes.size()),
      *expected);
}

std::optional<std::string> get_salt_from_hash(std::string_view verifier) {
  auto parts = split_verifier(verifier);
  if (!parts)
    return std::nullopt;
  return parts->salt;
}

std::optional<DataKey> derive_data_key(std::string_view passphrase, std::string_view salt_b64) {
  auto salt = base64::decode(salt_b64);
  if (!salt)
    return std::nullopt;
  auto key = pbkdf2_sha256(passphrase, *salt, kDataKeyIterations);
  if (!key)
    return std::nullopt;
  return *key;
}

void hold_data_key(Session &session, const DataKey &key) {
  auto guard = take(session);
  session.data_key = key;
}

std::optional<DataKey> held_data_key(const Session &session) {
  auto guard = take(session);
  return session.data_key;
}

} // namespace vellacorde::encryption
