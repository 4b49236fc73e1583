#include "commands/lock.hpp"

#include <algorithm>

#include "encryption/data_key_wrap.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/key_move.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/lockout.hpp"
#include "encryption/passphrase_change.hpp"
#include "encryption/persisted_key.hpp"
#include "encryption/pii_migration.hpp"
#include "encryption/security_log.hpp"
#include "encryption/settings_store.hpp"
#include "support/best_effort.hpp"
#include "support/log.hpp"

namespace vellacorde::commands {
namespace {

namespace enc = encryption;
namespace keys = encryption::keys;

constexpr const char *kTarget = "vellacorde_lib::commands";
constexpr std::uint32_t kDefaultTimeoutMinutes = 5;
constexpr const char *kNoKeyringForAppLockOff =
    "The app lock can't be switched off: no keyring is available to keep the key";

Json optional_number(const std::optional<std::uint64_t> &value) {
  return value ? Json(*value) : Json(nullptr);
}

enum class Restored { key, none, refused };

// Holds the persisted data key, provided it opens the stored data; a key that does not is
// ignored (Restored::refused), and the passphrase has to unwrap the right one. A key that now
// becomes held also lets the one-time migration run; its failure does not fail the command
// that restored the key (the marker stays unwritten and the next key-holding step retries).
Restored restore_persisted_key(sqlite::Connection &conn, enc::Session &session) {
  bool refused = false;
  auto key = enc::load_verified_persisted_key(conn, &refused);
  if (!key)
    return refused ? Restored::refused : Restored::none;
  enc::hold_data_key(session, *key);
  if (auto migrated = enc::run_pending_pii_migration(conn, session); !migrated)
    log::error(kTarget, "PII auto-migration failed: {}", migrated.error());
  return Restored::key;
}

// A command that checks a passphrase before anything has read the lock state would find no
// verifier held and count the right passphrase as a failure: hold the stored one first. A
// verifier that cannot be read fails the command (it is not "no passphrase").
Status hold_stored_verifier(sqlite::Connection &conn, enc::Session &session) {
  if (enc::is_passphrase_set(session))
    return {};
  ASSIGN_OR_RETURN(auto stored, enc::read_verifier(conn));
  if (stored)
    enc::set_held_verifier(session, std::move(*stored));
  return {};
}

// Tells the flag what the lock gate will answer, so that check_lock_status agrees with it.
bool settle_lock_state(enc::Session &session, bool passphrase_stored, bool app_lock_enabled) {
  const bool locked = enc::data_locked(session, passphrase_stored, app_lock_enabled);
  enc::set_lock_state(session, locked);
  return locked;
}

// Persists the held key, if any, for the runs with the app lock switched off.
Status save_held_key(sqlite::Connection &conn, const enc::Session &session) {
  if (auto key = enc::held_data_key(session))
    return enc::save_persisted_db_key(conn, *key);
  return {};
}

// Every entry of the passphrase that opens the data (the unlock, the key move) shares one
// lock-out: while it runs the passphrase is not even checked; once ended it is cleared.
std::optional<UnlockResponse> answer_lockout(sqlite::Connection &conn, enc::Session &session,
                                             const enc::LockoutStatus &lockout) {
  if (lockout.running())
    return UnlockResponse{false, enc::lockout_failure_count(conn, session), lockout.seconds_left()};
  if (lockout.end) {
    enc::clear_lockout(conn, session);
    log::info(kTarget, "Lockout expired, reset for new attempts");
  }
  return std::nullopt;
}

// Counts a wrong passphrase toward the lock-out and answers it.
Result<UnlockResponse> refuse_passphrase(sqlite::Connection &conn, enc::Session &session,
                                         std::uint64_t now, bool lock_session) {
  log::warn(kTarget, "Failed unlock attempt");
  ASSIGN_OR_RETURN(auto attempt, enc::count_failed_attempt(conn, session, lock_session));
  UnlockResponse response{false, attempt.count, std::nullopt};
  if (attempt.lockout_until) {
    response.lockout_seconds = std::min(
        *attempt.lockout_until > now ? *attempt.lockout_until - now : 0, enc::kLockoutSeconds);
  }
  return response;
}

} // namespace

OrderedJson to_json(const LockStateResponse &response) {
  OrderedJson out;
  out["has_passphrase"] = response.has_passphrase;
  out["is_locked"] = response.is_locked;
  out["lockout_until"] = optional_number(response.lockout_until);
  return out;
}

OrderedJson to_json(const UnlockResponse &response) {
  OrderedJson out;
  out["success"] = response.success;
  out["failed_attempts"] = response.failed_attempts;
  out["lockout_seconds"] = optional_number(response.lockout_seconds);
  return out;
}

Status check_passphrase_format(const std::string &passphrase) {
  return enc::validate_passphrase_format(passphrase);
}

Result<std::string> set_passphrase(sqlite::Connection &conn, enc::Session &session,
                                   const std::string &passphrase) {
  // Replacing a stored wrapped key would give a new key at the next unlock and leave every
  // value encrypted under the old one unreadable; changing it is change_passphrase's work.
  ASSIGN_OR_RETURN(auto stored, enc::passphrase_stored(conn));
  if (stored)
    return fail("A passphrase is already set");
  // A new random data key, stored only wrapped under the passphrase; it is held from the first
  // unlock.
  ASSIGN_OR_RETURN(auto first, enc::make_new_passphrase(passphrase));
  const std::string &verifier = first.verifier;
  RETURN_IF_ERROR(enc::write_setting(conn, keys::kWrappedDataKey, verifier));
  enc::set_held_verifier(session, verifier);
  enc::lock_app(session);
  // The first passphrase is stored: this set-up may now fetch its recovery codes while locked.
  enc::allow_first_recovery_codes(session);
  RETURN_IF_ERROR(save_held_key(conn, session));
  RETURN_IF_ERROR(enc::write_setting(conn, keys::kAppLocked, "true"));
  log::info(kTarget, "Passphrase set and app locked");
  return std::string("Passphrase set successfully");
}

Result<UnlockResponse> unlock_app(sqlite::Connection &conn, enc::Session &session,
                                  const std::string &passphrase) {
  auto lockout = enc::read_lockout(conn, session);
  if (auto refused = answer_lockout(conn, session, lockout))
    return *refused;

  RETURN_IF_ERROR(hold_stored_verifier(conn, session));
  if (!enc::unlock_app(session, passphrase))
    return refuse_passphrase(conn, session, lockout.now, /*lock_session=*/true);

  log::info(kTarget, "App unlocked successfully");
  enc::set_lock_state(session, false);
  // First set-up ends with the first unlock: from now on codes come from the unlocked app only.
  enc::first_recovery_codes_issued(session);
  // The stored flag and the key's copy in the keyring are bookkeeping: the process is unlocked
  // and holds the key, so neither a full disk nor a desktop without a keyring service may turn
  // the right passphrase away.
  support::best_effort(enc::write_setting(conn, keys::kAppLocked, "false"),
                       "Storing the unlocked state");
  enc::clear_lockout(conn, session);
  // A database of the older form moves now, while the passphrase is at hand. A failed move
  // leaves it whole and the unlock stands; the next unlock tries again.
  if (enc::holds_older_form(session)) {
    if (auto old_key = enc::held_data_key(session)) {
      if (auto moved = enc::move_to_wrapped_key(conn, session, passphrase, *old_key); !moved)
        log::error(kTarget, "The data key could not be moved to its wrapped form: {}",
                   moved.error());
    }
  }
  support::best_effort(save_held_key(conn, session), "Keeping the data key in the keyring");
  support::best_effort(
      enc::log_security_event(conn, "unlock_success", "app", "app", "App unlocked successfully"),
      "Recording the unlock");
  RETURN_IF_ERROR(enc::run_pending_pii_migration(conn, session));
  return UnlockResponse{true, 0, std::nullopt};
}

Result<bool> needs_key_move(sqlite::Connection &conn, const enc::Session &session) {
  // With the lock on the unlock moves the data; without a held key the lock screen asks anyway.
  if (enc::app_lock_enabled(conn) || !enc::is_unlocked(session))
    return false;
  ASSIGN_OR_RETURN(auto verifier, enc::read_verifier(conn));
  return verifier && enc::is_older_verifier(*verifier);
}

Result<UnlockResponse> move_data_key(sqlite::Connection &conn, enc::Session &session,
                                     const std::string &passphrase) {
  auto lockout = enc::read_lockout(conn, session);
  if (auto refused = answer_lockout(conn, session, lockout))
    return *refused;

  RETURN_IF_ERROR(hold_stored_verifier(conn, session));
  // Checked without touching the lock flag: with the app lock off the app is open already.
  auto key = enc::check_passphrase(session, passphrase);
  if (!key)
    return refuse_passphrase(conn, session, lockout.now, /*lock_session=*/false);
  enc::clear_lockout(conn, session);
  // Unlike the unlock, a failed move fails the command: moving is all it is asked to do.
  if (enc::holds_older_form(session))
    RETURN_IF_ERROR(enc::move_to_wrapped_key(conn, session, passphrase, *key));
  return UnlockResponse{true, 0, std::nullopt};
}

Result<LockStateResponse> get_lock_state(sqlite::Connection &conn, enc::Session &session) {
  ASSIGN_OR_RETURN(auto read, enc::read_verifier(conn));
  auto verifier = std::move(read);
  LockStateResponse response;
  response.has_passphrase = verifier.has_value();

  auto lockout = enc::read_lockout(conn, session);
  if (lockout.running()) {
    response.lockout_until = lockout.end;
  } else if (lockout.end) {
    support::best_effort(enc::delete_setting(conn, keys::kFailedAttempts),
                         "Clearing the failed unlock count");
    support::best_effort(enc::delete_setting(conn, keys::kLockoutUntil),
                         "Clearing the lock-out end");
    log::info(kTarget, "Lockout expired, reset failed attempts");
  }

  const bool enabled = enc::app_lock_enabled(conn);
  const bool stored = verifier.has_value();
  const auto counted = enc::counted_failed_attempts(session);
  enc::init_from_settings(session, std::move(verifier), enabled);
  // Failures the database could not store (a full disk) keep counting for this process until
  // their lock-out has ended.
  if (!lockout.end || lockout.running())
    enc::restore_counted_failed_attempts(session, counted);
  // With the app lock off the persisted key opens the app; without one that opens the data
  // it stays locked until the passphrase gives the right key.
  if (stored && !enabled)
    restore_persisted_key(conn, session);
  response.is_locked = settle_lock_state(session, stored, enabled);
  return response;
}

Result<bool> init_lock_state(sqlite::Connection &conn, enc::Session &session) {
  ASSIGN_OR_RETURN(auto read, enc::read_verifier(conn));
  auto verifier = std::move(read);
  auto app_locked = enc::read_setting(conn, keys::kAppLocked);
  const bool enabled = enc::app_lock_enabled(conn);
  bool locked = enabled && (!app_locked || *app_locked == "true");
  // The stored flag only says how the last session ended; it must not open a locked app
  // without the passphrase.
  const bool stored = verifier.has_value();
  if (enabled && stored && enc::is_app_locked(session))
    locked = true;
  enc::init_from_settings(session, std::move(verifier), locked);
  if (!enabled && stored && restore_persisted_key(conn, session) == Restored::key)
    log::info(kTarget, "Restored encryption key from settings (app lock disabled)");
  locked = settle_lock_state(session, stored, enabled);
  log::info(kTarget, "Lock state initialized: locked={}", locked ? "true" : "false");
  return locked;
}

Status lock_session(enc::Session &session) {
  enc::lock_app(session);
  return {};
}

Status lock_app(sqlite::Connection &conn) {
  RETURN_IF_ERROR(enc::write_setting(conn, keys::kAppLocked, "true"));
  // The failure count and a running lock-out stay: locking must not hand out fresh attempts.
  log::info(kTarget, "App locked");
  return {};
}

Result<bool> has_passphrase(db::Database &db, const enc::Session &session) {
  if (enc::is_passphrase_set(session))
    return true;
  // Nothing loaded yet (or a lock-state read failed): the stored verifier answers, and one that
  // cannot be read is a failure, never "no passphrase".
  ASSIGN_OR_RETURN(auto lock, db::lock(db));
  return enc::passphrase_stored(lock.conn());
}

bool check_lock_status(const enc::Session &session) { return enc::is_app_locked(session); }

Result<bool> get_app_lock_enabled(sqlite::Connection &conn) { return enc::app_lock_enabled(conn); }

Status set_app_lock_enabled(sqlite::Connection &conn, enc::Session &session, bool enabled) {
  // Without the app lock the next start opens the data with the key kept in the keyring: it
  // must be stored there first, or that start could not open the data without the passphrase
  // the user no longer expects to type.
  if (!enabled) {
    if (auto saved = save_held_key(conn, session); !saved) {
      log::warn(kTarget, "The data key could not be kept in the keyring: {}", saved.error());
      return fail(kNoKeyringForAppLockOff);
    }
  }
  RETURN_IF_ERROR(enc::write_setting(conn, keys::kAppLockEnabled, enabled ? "true" : "false"));
  if (!enabled && !enc::is_unlocked(session) &&
      restore_persisted_key(conn, session) == Restored::key)
    log::info(kTarget, "Restored encryption key when disabling app lock");
  log::info(kTarget, "App lock enabled set to: {}", enabled ? "true" : "false");
  return {};
}

Result<std::uint32_t> get_inactivity_timeout(sqlite::Connection &conn) {
  auto stored = enc::read_setting(conn, keys::kInactivityTimeout);
  if (!stored)
    return kDefaultTimeoutMinutes;
  return enc::parse_u32(*stored).value_or(kDefaultTimeoutMinutes);
}

Status set_inactivity_timeout(sqlite::Connection &conn, std::uint32_t minutes) {
  RETURN_IF_ERROR(enc::write_setting(conn, keys::kInactivityTimeout, std::to_string(minutes)));
  log::info(kTarget, "Inactivity timeout set to: {} minutes", minutes);
  return {};
}

Result<std::string> change_passphrase(sqlite::Connection &conn, enc::Session &session,
                                      const std::string &current_passphrase,
                                      const std::string &new_passphrase) {
  RETURN_IF_ERROR(enc::refuse_during_lockout(conn, session));

  // A wrong current passphrase is a guess like a wrong unlock, and counts toward the lock-out;
  // the session itself stays open.
  RETURN_IF_ERROR(hold_stored_verifier(conn, session));
  auto old_key = enc::check_passphrase(session, current_passphrase);
  if (!old_key) {
    auto attempt = enc::count_failed_attempt(conn, session, /*lock_session=*/false);
    RETURN_IF_ERROR(attempt);
    return fail("Current passphrase is incorrect");
  }
  enc::clear_lockout(conn, session);

  ASSIGN_OR_RETURN(auto change, enc::make_new_passphrase(new_passphrase));
  ASSIGN_OR_RETURN(auto transaction, enc::begin_passphrase_change(conn));
  RETURN_IF_ERROR(enc::commit_new_passphrase(conn, session, transaction, change, &*old_key));

  log::info(kTarget, "Passphrase changed successfully with data re-encryption");
  support::best_effort(enc::log_security_event(conn, "passphrase_change", "app", "app",
                                               "Passphrase changed successfully"),
                       "Recording the passphrase change");
  if (auto migrated = enc::run_pending_pii_migration(conn, session); !migrated)
    log::error(kTarget, "PII auto-migration failed: {}", migrated.error());
  return std::string("Passphrase changed successfully");
}

} // namespace vellacorde::commands
