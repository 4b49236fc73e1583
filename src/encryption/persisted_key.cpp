#include "encryption/persisted_key.hpp"

#include "encryption/credential_store.hpp"
#include "encryption/crypto.hpp"
#include "encryption/settings_store.hpp"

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
    (void)conn.execute("PRAGMA secure_delete = ON");
  (void)delete_setting(conn, keys::kLegacyDbKey);
  if (!was_on)
    (void)conn.execute("PRAGMA secure_delete = OFF");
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

Status save_persisted_db_key(sqlite::Connection &conn, std::string_view key_hex) {
  if (auto saved = credential_store_save(key_hex); !saved)
    return saved;
  if (read_setting(conn, keys::kLegacyDbKey))
    delete_legacy_row(conn);
  return {};
}

} // namespace vellacorde::encryption
