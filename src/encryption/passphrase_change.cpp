#include "encryption/passphrase_change.hpp"

#include "encryption/backup_key_settings.hpp"
#include "encryption/credential_store.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/persisted_key.hpp"
#include "encryption/reencrypt.hpp"
#include "encryption/settings_store.hpp"
#include "support/log.hpp"

namespace vellacorde::encryption {

Result<NewPassphrase> make_new_passphrase(std::string_view passphrase) {
  ASSIGN_OR_RETURN(auto verifier, make_verifier(passphrase));
  auto salt = get_salt_from_hash(verifier);
  if (!salt)
    return fail("Failed to extract salt from new hash");
  auto key = derive_data_key(passphrase, *salt);
  if (!key)
    return fail("Key derivation failed");
  ASSIGN_OR_RETURN(auto wrapped, wrap_data_key(*key, passphrase));
  return NewPassphrase{std::move(verifier), *key, std::move(wrapped)};
}

Status commit_new_passphrase(sqlite::Connection &conn, Session &session,
                             sqlite::Transaction &transaction, const NewPassphrase &change,
                             const DataKey *old_key) {
  RETURN_IF_ERROR(write_setting(conn, keys::kPassphraseHash, change.verifier));
  RETURN_IF_ERROR(store_wrapped_key(conn, change.verifier, change.backup_key));
  if (old_key) {
    RETURN_IF_ERROR(reencrypt_protected_columns(conn, *old_key, change.key));
  }
  // With the app lock on the passphrase opens the data and the keyring's copy is bookkeeping
  // (switching the lock off stores the held key first), so a desktop without a keyring service
  // can still change its passphrase.
  auto saved = save_persisted_db_key(conn, change.key);
  if (!saved) {
    if (!app_lock_enabled(conn))
      return saved;
    log::warn("vellacorde_lib::encryption", "The new data key could not be kept in the keyring: {}",
              saved.error());
  }
  if (auto committed = transaction.commit(); !committed) {
    // The store already holds the new key; give it back the one the data is still under.
    if (old_key && saved) {
      if (!save_persisted_db_key(conn, *old_key))
        log::error("vellacorde_lib::encryption", "Could not restore the persisted data key");
    }
    return committed;
  }
  set_held_verifier(session, change.verifier);
  hold_data_key(session, change.key);
  return {};
}

} // namespace vellacorde::encryption
