#include "commands/recovery.hpp"

#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/passphrase_change.hpp"
#include "encryption/persisted_key.hpp"
#include "encryption/pii_migration.hpp"
#include "encryption/recovery_codes.hpp"
#include "encryption/reencrypt.hpp"
#include "encryption/settings_store.hpp"
#include "store/recovery_code_rows.hpp"
#include "support/best_effort.hpp"
#include "support/log.hpp"

namespace vellacorde::commands {
namespace {

namespace enc = encryption;

constexpr const char *kTarget = "vellacorde_lib::commands";
constexpr const char *kInvalidCode = "Invalid or already used recovery code";

// The key the stored values are under: the persisted one, else the one held in memory, each
// only when it opens the stored data.
std::shared_ptr<const enc::DataKey> current_data_key(sqlite::Connection &conn,
                                                     const enc::Session &session) {
  if (auto persisted = enc::load_verified_persisted_key(conn, nullptr))
    return std::make_shared<const enc::DataKey>(*persisted);
  auto held = enc::held_data_key(session);
  if (held && enc::key_opens_stored_data(conn, *held))
    return held;
  return nullptr;
}

} // namespace

Result<std::vector<enc::RecoveryCode>> draw_recovery_codes() {
  return enc::generate_recovery_codes();
}

Result<std::vector<std::string>> get_recovery_codes(sqlite::Connection &conn, enc::Session &session,
                                                    std::vector<enc::RecoveryCode> &codes) {
  // One transaction: a failed insert must not leave the user with the old codes deleted and
  // the new ones never shown.
  ASSIGN_OR_RETURN(auto transaction, sqlite::Transaction::begin(conn, "BEGIN IMMEDIATE"));
  RETURN_IF_ERROR(store::delete_recovery_codes(conn));
  std::vector<std::string> hashes;
  hashes.reserve(codes.size());
  for (const auto &code : codes)
    hashes.push_back(code.hash);
  RETURN_IF_ERROR(store::insert_recovery_code_hashes(conn, hashes));
  std::vector<std::string> plain;
  plain.reserve(codes.size());
  for (auto &code : codes)
    plain.push_back(std::move(code.code));
  RETURN_IF_ERROR(transaction.commit());
  enc::first_recovery_codes_issued(session);
  return plain;
}

Result<bool> verify_recovery_code(sqlite::Connection &conn, const std::string &code) {
  auto hash = enc::hash_recovery_code(code);
  ASSIGN_OR_RETURN(auto count, store::count_unused_recovery_codes(conn, hash));
  return count > 0;
}

Result<RecoveryReset> prepare_recovery_reset(const std::string &recovery_code,
                                             const std::string &new_passphrase) {
  RETURN_IF_ERROR(enc::validate_passphrase_format(new_passphrase));
  auto hash = enc::hash_recovery_code(recovery_code);
  ASSIGN_OR_RETURN(auto change, enc::make_new_passphrase(new_passphrase));
  return RecoveryReset{std::move(hash), std::move(change)};
}

Result<std::string> reset_passphrase_with_recovery(sqlite::Connection &conn, enc::Session &session,
                                                   const RecoveryReset &reset) {
  const auto &hash = reset.code_hash;
  // A running unlock lock-out does not refuse a code: the code is a secret of its own, and the
  // user who forgot the passphrase has no other way back.

  // Everything below commits together: a failure leaves the code unused and the data, the
  // stored verifier and the persisted key as they were.
  ASSIGN_OR_RETURN(auto transaction, enc::begin_passphrase_change(conn));
  ASSIGN_OR_RETURN(auto consumed, store::consume_recovery_code(conn, hash));
  if (consumed == 0)
    return fail(kInvalidCode);

  auto old_key = current_data_key(conn, session);
  if (!old_key) {
    ASSIGN_OR_RETURN(auto encrypted, enc::has_encrypted_values(conn));
    if (encrypted) {
      return fail("The stored personal data cannot be re-encrypted because its data key is not "
                  "available; the recovery code was not used");
    }
  }
  support::best_effort(enc::write_setting(conn, enc::keys::kAppLocked, "false"),
                       "Storing the unlocked state");
  // The failures counted against the forgotten passphrase end with it, so that the unlock with
  // the new one that follows is not refused by a lock-out.
  for (const char *key : {enc::keys::kFailedAttempts, enc::keys::kLockoutUntil}) {
    RETURN_IF_ERROR(enc::delete_setting(conn, key));
  }
  RETURN_IF_ERROR(
      enc::commit_new_passphrase(conn, session, transaction, reset.change, old_key.get()));
  enc::reset_failed_attempts(session);
  enc::force_unlock(session);
  log::info(kTarget, "Passphrase reset via recovery code");
  if (auto migrated = enc::run_pending_pii_migration(conn, session); !migrated)
    log::error(kTarget, "PII auto-migration failed: {}", migrated.error());
  return std::string("Passphrase reset successfully");
}

} // namespace vellacorde::commands
