#include "encryption/passphrase_change.hpp"

#include "encryption/data_key_wrap.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/persisted_key.hpp"
#include "encryption/reencrypt.hpp"
#include "encryption/settings_store.hpp"
#include "store/free_space.hpp"
#include "support/log.hpp"

namespace vellacorde::encryption {
namespace {

constexpr const char *kTarget = "vellacorde_lib::encryption";

std::function<void(CommitPoint)> &commit_point_hook() {
  static std::function<void(CommitPoint)> hook;
  return hook;
}

void reached(CommitPoint point) {
  if (commit_point_hook())
    commit_point_hook()(point);
}

} // namespace

Result<sqlite::Transaction> begin_passphrase_change(sqlite::Connection &conn) {
  if (read_setting(conn, keys::kPassphraseHash)) {
    if (auto erased = store::erase_free_space(conn); !erased)
      log::warn(kTarget, "Could not erase the database's free space: {}", erased.error());
  }
  return sqlite::Transaction::begin(conn, "BEGIN IMMEDIATE");
}

Result<NewPassphrase> make_new_passphrase(std::string_view passphrase) {
  ASSIGN_OR_RETURN(auto key, new_data_key());
  ASSIGN_OR_RETURN(auto wrapped, wrap_data_key(key, passphrase));
  return NewPassphrase{stored_wrap_text(wrapped, key), key};
}

Status commit_new_passphrase(sqlite::Connection &conn, Session &session,
                             sqlite::Transaction &transaction, const NewPassphrase &change,
                             const DataKey *old_key) {
  {
    // The older verifier and every value under the key derived from it must not stay readable
    // in free space once the transaction has committed.
    store::SecureDeleteScope erasing(conn);
    RETURN_IF_ERROR(write_setting(conn, keys::kWrappedDataKey, change.verifier));
    for (const char *older : {keys::kPassphraseHash, keys::kBackupKey, keys::kLegacyDbKey})
      RETURN_IF_ERROR(delete_setting(conn, older));
    if (old_key) {
      RETURN_IF_ERROR(reencrypt_protected_columns(conn, *old_key, change.key));
    }
    reached(CommitPoint::reencrypted);
    // With the app lock on the passphrase opens the data and the keyring's copy is bookkeeping,
    // so a desktop without a keyring service can still change its passphrase.
    auto saved = save_persisted_db_key(conn, change.key);
    if (!saved) {
      if (!app_lock_enabled(conn))
        return saved;
      log::warn(kTarget, "The new data key could not be kept in the keyring: {}", saved.error());
    }
    reached(CommitPoint::key_saved);
    if (auto committed = transaction.commit(); !committed) {
      // Where the store had no item of this installation the new key went into it; give it
      // back the one the data is still under.
      if (old_key && saved) {
        if (!save_persisted_db_key(conn, *old_key))
          log::error(kTarget, "Could not restore the persisted data key");
      }
      return committed;
    }
  }
  reached(CommitPoint::committed);
  set_held_verifier(session, change.verifier);
  hold_data_key(session, change.key);
  return {};
}

void set_commit_point_hook_for_tests(std::function<void(CommitPoint)> hook) {
  commit_point_hook() = std::move(hook);
}

} // namespace vellacorde::encryption
