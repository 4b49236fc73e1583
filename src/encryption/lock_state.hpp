#pragma once
// The operations on a session's lock state (encryption/session.hpp): the lock flag, the
// passphrase check, the held data key, failed unlock attempts and the lock-out end. Each takes
// the session's mutex for its own duration only; none of them touches the database.
//
// Passphrase check ("verifier" below), held as stored: the wrapped data key of
// encryption/data_key_wrap.hpp, whose unwrapping under the passphrase (PBKDF2-HMAC-SHA-256,
// 600,000 iterations) both checks it and gives the random data key. A database of the older
// form holds Base64(32-byte salt) ":" Base64(PBKDF2-HMAC-SHA-256, 100,000 iterations, 32
// bytes), its data key derived over the same salt with 1,000 iterations; those are read until
// the database moves (encryption/key_move.hpp). The key is held as its 32 bytes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "encryption/crypto.hpp"
#include "encryption/session.hpp"
#include "support/result.hpp"

namespace vellacorde::encryption {

inline constexpr std::size_t kSaltBytes = 32;
// The older form's iteration counts, read only.
inline constexpr unsigned kVerifierIterations = 100'000;
inline constexpr unsigned kDataKeyIterations = 1'000;
inline constexpr std::uint32_t kFailuresBeforeLockout = 3;
inline constexpr std::uint64_t kLockoutSeconds = 300;
inline constexpr std::size_t kMinPassphraseBytes = 8;

// Loads what the settings say; the held key stays.
void init_from_settings(Session &session, std::optional<std::string> verifier, bool locked);
bool is_passphrase_set(const Session &session);
bool is_app_locked(const Session &session);
void set_lock_state(Session &session, bool locked);
// Whether the stored data is closed to every command that reads or writes it: the one answer
// behind both the dispatcher's lock gate and the lock state the interface is told. Once a
// passphrase is stored, the data is closed while no data key is held, whatever the app-lock
// setting (without the key every protected value would be served as its ciphertext), and, with
// the app lock on, while the flag is set. Before any passphrase exists only the flag and the
// setting decide (the first run stores plain values).
bool data_locked(const Session &session, bool passphrase_stored, bool app_lock_enabled);
// Sets the flag; the key stays held.
void lock_app(Session &session);
// Clears the flag without any check.
void force_unlock(Session &session);
// Checks against the held verifier; on success clears the flag and holds the data key it
// gives (one slow derivation for the wrapped key).
bool unlock_app(Session &session, std::string_view passphrase);
// Checks against the held verifier without changing anything; the data key it gives when the
// passphrase is the right one.
std::optional<DataKey> check_passphrase(const Session &session, std::string_view passphrase);

// First set-up: the process that has just stored the first passphrase may issue its recovery
// codes once while locked, until they are issued or the app is first unlocked. Nothing else (a
// restart, a lock-state read) grants it.
void allow_first_recovery_codes(Session &session);
bool first_recovery_codes_allowed(const Session &session);
void first_recovery_codes_issued(Session &session);

FailedAttempt record_failed_attempt(Session &session);
// The failures counted in memory and the in-memory lock-out end: they hold for this process
// even when the database could not store them (a full disk).
FailedAttempt counted_failed_attempts(const Session &session);
// Puts back a count and end taken with counted_failed_attempts.
void restore_counted_failed_attempts(Session &session, const FailedAttempt &counted);
// Makes `count` the number of failures counted so far (the persisted count after a restart).
void restore_failed_attempts(Session &session, std::uint32_t count);
void reset_failed_attempts(Session &session);

Status validate_passphrase_format(std::string_view passphrase);
// 32 random bytes in Base64.
Result<std::string> generate_salt();
// A new random data key wrapped under `passphrase`, held from now on as the verifier; sets the
// lock flag. The held key does not change (the new one is reached by unlocking).
Result<std::string> set_app_passphrase(Session &session, std::string_view passphrase);
// Holds `verifier` without touching the flag, the key or the attempts.
void set_held_verifier(Session &session, std::string verifier);
// A copy of the held verifier (salt and hash, no secret), if one is held.
std::optional<std::string> held_verifier(const Session &session);
// The older form: its hash check (100,000 iterations), the salt part of its verifier, and the
// data key derived over that salt (1,000 iterations).
bool verify_passphrase(std::string_view passphrase, std::string_view salt_b64,
                       std::string_view expected_hash_b64);
std::optional<std::string> get_salt_from_hash(std::string_view verifier);
std::optional<DataKey> derive_data_key(std::string_view passphrase, std::string_view salt_b64);

// Holds `key`, replacing any held key (which is wiped once no operation uses it any more).
void hold_data_key(Session &session, const DataKey &key);
// The held key itself, shared, not copied; null when none is held.
std::shared_ptr<const DataKey> held_data_key(const Session &session);

// The export-reveal choice: whether the next exports show protected values in full.
bool export_reveal_chosen(const Session &session);
void choose_export_reveal(Session &session, bool reveal);

} // namespace vellacorde::encryption
