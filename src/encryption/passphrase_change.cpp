#include "encryption/passphrase_change.hpp"

#include "encryption/credential_store.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/persisted_key.hpp"
#include "encryption/reencrypt.hpp"
#include "encryption/settings_store.hpp"
#include "support/log.hpp"

namespace vellacorde::encryption {

Result<NewPassphrase> make_new_passphrase(std::string_view passphrase) {
  auto verifier = make_verifier(passphrase);
  RETURN_IF_ERROR(verifier);
  auto salt = get_salt_from_hash(*verifier);
  if (!salt)
    return fail("Failed to extract salt from new hash");
  auto key = derive_data_key(passphrase, *salt);
  if (!key)
    return fail("Key derivation failed");
  return NewPassphrase{std::move(*verifier), *key};
}

Status commit_new_passphrase(sqlite::Connection &conn, sqlite::Transaction &transaction,
                             const NewPassphrase &change, const std::optional<DataKey> &old_key) {
  RETURN_IF_ERROR(write_setting(conn, keys::kPassphraseHash, change.verifier));
  if (old_key) {
    RETURN_IF_ERROR(reencrypt_protected_columns(conn, *old_key, change.key));
  }
  std::string new_hex = change.key.to_hex();
  auto saved = save_persisted_db_key(conn, new_hex);
  wipe(new_hex);
  RETURN_IF_ERROR(saved);
  if (auto committed = transaction.commit(); !committed) {
    // The store already holds the new key; give it back the one the data is still under.
    if (old_key) {
      std::string old_hex = old_key->to_hex();
      if (!credential_store_save(old_hex))
        log::error("vellacorde_lib::encryption", "Could not restore the persisted data key");
      wipe(old_hex);
    }
    return committed;
  }
  set_held_verifier(change.verifier);
  set_stored_data_key(change.key);
  return {};
}

} // namespace vellacorde::encryption
