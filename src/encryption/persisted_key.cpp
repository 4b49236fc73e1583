#include "encryption/persisted_key.hpp"

#include "encryption/credential_store.hpp"
#include "encryption/crypto.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/protected_columns.hpp"
#include "encryption/settings_store.hpp"
#include "support/best_effort.hpp"
#include "support/log.hpp"

namespace vellacorde::encryption {
namespace {

// The legacy row held the key in the clear: overwrite its bytes instead of leaving them in a
// free page. The connection's previous setting is put back afterwards.
void delete_legacy_row(sqlite::Connection &conn) {
  bool was_on = false;
  if (auto query = conn.prepare("PRAGMA secure_delete"); query) {
    if (auto row = query->step(); row && *row) {
      if (auto value = query->int64(0))
        was_on = *value != 0;
    }
  }
  if (!was_on)
    support::best_effort(conn.execute("PRAGMA secure_delete = ON"), "Switching secure delete on");
  support::best_effort(delete_setting(conn, keys::kLegacyDbKey), "Removing the legacy key row");
  if (!was_on)
    support::best_effort(conn.execute("PRAGMA secure_delete = OFF"), "Switching secure delete off");
}

} // namespace

std::optional<std::string> load_persisted_db_key(sqlite::Connection &conn) {
  if (auto stored = credential_store_load(); stored && *stored)
    return std::move(**stored);
  auto legacy = read_setting(conn, keys::kLegacyDbKey);
  if (!legacy)
    return std::nullopt;
  // When the store cannot take it, the row stays so that the key is not lost.
  if (credential_store_save(*legacy))
    delete_legacy_row(conn);
  return legacy;
}

bool key_opens_stored_data(sqlite::Connection &conn, const DataKey &key) {
  // A plain value that merely looks like a protected one cannot open under any key; a few
  // samples keep one such value from refusing the right key.
  constexpr int kSamples = 8;
  int tried = 0;
  bool opened = false;
  auto walked = visit_protected_values(conn, [&](const std::string &value) {
    if (!is_encrypted_data(value))
      return true;
    ++tried;
    if (auto plain = decrypt_with_key(key, value)) {
      wipe(*plain);
      opened = true;
    }
    return !opened && tried < kSamples;
  });
  if (!walked) {
    log::warn("vellacorde_lib::encryption",
              "Could not read the stored data to check the data key: {}", walked.error());
    return false;
  }
  return opened || tried == 0;
}

std::optional<DataKey> load_verified_persisted_key(sqlite::Connection &conn, bool *refused) {
  if (refused != nullptr)
    *refused = false;
  auto persisted = load_persisted_db_key(conn);
  if (!persisted)
    return std::nullopt;
  auto key = DataKey::from_hex(*persisted);
  wipe(*persisted);
  if (key && key_opens_stored_data(conn, *key))
    return key;
  log::warn("vellacorde_lib::encryption",
            "The persisted data key does not open the stored data; it is not used");
  if (refused != nullptr)
    *refused = true;
  return std::nullopt;
}

Status save_persisted_db_key(sqlite::Connection &conn, const DataKey &key) {
  std::string key_hex = key.to_hex();
  auto saved = credential_store_save(key_hex);
  wipe(key_hex);
  RETURN_IF_ERROR(saved);
  if (read_setting(conn, keys::kLegacyDbKey))
    delete_legacy_row(conn);
  return {};
}

} // namespace vellacorde::encryption
