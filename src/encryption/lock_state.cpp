/*
 * Manages the session's lock flag, passphrase check, data key and count of failed attempts, and
 * holds the passphrase rules. The fields are read and written under the session mutex, while key
 * derivation runs outside it. unlock_app is the main path: it copies the held verifier, gets the
 * key from the passphrase, then clears the flag and stores the key in one locked step. Flag and
 * key are separate, so locking the app does not drop the key.
 */
#include "encryption/lock_state.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <limits>

#include "encryption/data_key_wrap.hpp"
#include "support/base64.hpp"
#include "support/time.hpp"

namespace vellacorde::encryption {
namespace {

// A poisoned-lock condition does not exist for this state: the mutex has none, and every
// operation leaves the fields consistent before it releases.
using Guard = support::MutexLock;

// A clock before 1970 counts as 0; the cast alone would turn a negative time into a huge one.
std::uint64_t now_seconds() {
  auto now = timeutil::now_unix_seconds();
  return now < 0 ? 0 : static_cast<std::uint64_t>(now);
}

// Takes letters by the Unicode Alphabetic property, plus the three number categories: ½ is a
// number here, so it is no symbol in a passphrase.
bool is_alphanumeric(UChar32 c) {
  if (u_isUAlphabetic(c))
    return true;
  auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

} // namespace

void init_from_settings(Session &session, std::optional<std::string> verifier, bool locked) {
  Guard guard(session.mutex_);
  session.passphrase_hash_ = std::move(verifier);
  session.is_locked_ = locked;
  // A failure count saved earlier must be restored after this call, which clears it.
  session.failed_attempts_ = 0;
  session.lockout_until_.reset();
}

bool is_passphrase_set(const Session &session) {
  Guard guard(session.mutex_);
  return session.passphrase_hash_.has_value();
}

bool is_app_locked(const Session &session) {
  Guard guard(session.mutex_);
  return session.is_locked_;
}

void set_lock_state(Session &session, bool locked) {
  Guard guard(session.mutex_);
  session.is_locked_ = locked;
}

bool data_locked(const Session &session, bool passphrase_stored, bool app_lock_enabled) {
  Guard guard(session.mutex_);
  // With a passphrase stored and no key held the encrypted values cannot be read, so the data
  // counts as locked even with the app lock off.
  if (passphrase_stored && !session.data_key_)
    return true;
  return app_lock_enabled && session.is_locked_;
}

void lock_app(Session &session) { set_lock_state(session, true); }

// Clears the flag without supplying a key, so data_locked can still be true.
void force_unlock(Session &session) { set_lock_state(session, false); }

bool unlock_app(Session &session, std::string_view passphrase) {
  // The slow derivation happens before the mutex is taken, so other threads can use the session
  // meanwhile. A wrong passphrase changes nothing here, not even the failure count.
  auto key = check_passphrase(session, passphrase);
  if (!key)
    return false;
  auto held = std::make_shared<const DataKey>(*key);
  Guard guard(session.mutex_);
  session.is_locked_ = false;
  session.data_key_ = std::move(held);
  return true;
}

std::optional<DataKey> check_passphrase(const Session &session, std::string_view passphrase) {
  auto verifier = held_verifier(session);
  if (!verifier)
    return std::nullopt;
  return key_of_passphrase(*verifier, passphrase);
}

void allow_first_recovery_codes(Session &session) {
  Guard guard(session.mutex_);
  session.first_codes_pending_ = true;
}

// Reading does not use up the permission; first_recovery_codes_issued ends it.
bool first_recovery_codes_allowed(const Session &session) {
  Guard guard(session.mutex_);
  return session.first_codes_pending_;
}

void first_recovery_codes_issued(Session &session) {
  Guard guard(session.mutex_);
  session.first_codes_pending_ = false;
}

FailedAttempt record_failed_attempt(Session &session) {
  Guard guard(session.mutex_);
  // Saturates instead of wrapping back to a count below the lock-out threshold.
  if (session.failed_attempts_ < std::numeric_limits<std::uint32_t>::max())
    session.failed_attempts_ += 1;
  FailedAttempt result{session.failed_attempts_, std::nullopt};
  // A further failure past the threshold starts the lock-out period again from now.
  if (session.failed_attempts_ >= kFailuresBeforeLockout) {
    session.lockout_until_ = now_seconds() + kLockoutSeconds;
    session.is_locked_ = true;
    result.lockout_until = session.lockout_until_;
  }
  return result;
}

FailedAttempt counted_failed_attempts(const Session &session) {
  Guard guard(session.mutex_);
  return FailedAttempt{session.failed_attempts_, session.lockout_until_};
}

void restore_counted_failed_attempts(Session &session, const FailedAttempt &counted) {
  Guard guard(session.mutex_);
  session.failed_attempts_ = counted.count;
  session.lockout_until_ = counted.lockout_until;
}

// Sets the count alone and leaves the lock-out time as it is, unlike
// restore_counted_failed_attempts.
void restore_failed_attempts(Session &session, std::uint32_t count) {
  Guard guard(session.mutex_);
  session.failed_attempts_ = count;
}

void reset_failed_attempts(Session &session) {
  Guard guard(session.mutex_);
  session.failed_attempts_ = 0;
  session.lockout_until_.reset();
}

Status validate_passphrase_format(std::string_view passphrase) {
  // Counts bytes, not characters: é takes two.
  if (passphrase.size() < kMinPassphraseBytes)
    return fail("Passphrase must be at least 8 characters");
  if (passphrase.find_first_of("0123456789") == std::string_view::npos)
    return fail("Passphrase must include at least one number");
  bool has_symbol = false;
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(passphrase.data());
  const auto length = static_cast<std::int32_t>(passphrase.size());
  // U8_NEXT moves i past the whole character, so the loop has no step of its own. A space is a
  // symbol: "pass word1" passes, "password1" does not.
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
  ASSIGN_OR_RETURN(auto salt, random_bytes(kSaltBytes));
  return base64::encode(salt);
}

// The new data key is not put in the session: the app is left locked, and unlock_app gets the key
// back by unwrapping the verifier. The text is also returned, since nothing here writes it to the
// database.
Result<std::string> set_app_passphrase(Session &session, std::string_view passphrase) {
  ASSIGN_OR_RETURN(auto key, new_data_key());
  ASSIGN_OR_RETURN(auto wrapped, wrap_data_key(key, passphrase));
  std::string verifier = stored_wrap_text(wrapped, key);
  Guard guard(session.mutex_);
  session.is_locked_ = true;
  session.passphrase_hash_ = verifier;
  return verifier;
}

void set_held_verifier(Session &session, std::string verifier) {
  Guard guard(session.mutex_);
  session.passphrase_hash_ = std::move(verifier);
}

std::optional<std::string> held_verifier(const Session &session) {
  Guard guard(session.mutex_);
  return session.passphrase_hash_;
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
  auto colon = verifier.find(':');
  // Exactly one colon is allowed: "abcd:efgh" gives "abcd", while "abcd" and "a:b:c" give nullopt.
  if (colon == std::string_view::npos || verifier.find(':', colon + 1) != std::string_view::npos)
    return std::nullopt;
  return std::string(verifier.substr(0, colon));
}

// Gives a key for a wrong passphrase too, so verify_passphrase has to come first.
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
  auto held = std::make_shared<const DataKey>(key);
  Guard guard(session.mutex_);
  session.data_key_ = std::move(held);
}

// Null when no key is held. The result stays usable after the session's key is replaced, and the
// bytes are wiped when the last holder lets go.
std::shared_ptr<const DataKey> held_data_key(const Session &session) {
  Guard guard(session.mutex_);
  return session.data_key_;
}

bool export_reveal_chosen(const Session &session) { return session.export_reveal_.load(); }

void choose_export_reveal(Session &session, bool reveal) { session.export_reveal_.store(reveal); }

} // namespace vellacorde::encryption
