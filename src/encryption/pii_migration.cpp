/*
 * Encrypts protected values still stored as plain text, once per database. The settings marker is
 * checked first and written last, after the whole walk has succeeded. A failed walk therefore
 * leaves it unset, and a later call tries again, passing over values that already count as
 * encrypted.
 */
#include "encryption/pii_migration.hpp"

#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/protected_columns.hpp"
#include "encryption/settings_store.hpp"
#include "support/log.hpp"

namespace vellacorde::encryption {
namespace {
constexpr const char *kLogTarget = "vellacorde_lib::commands";
}

Status migrate_plaintext_pii(sqlite::Connection &conn, const Session &session) {
  // Shares the session's key object for the whole walk, so the key stays usable even if the
  // session takes another one meanwhile.
  auto key = held_data_key(session);
  if (!key)
    return {};
  return rewrite_protected_values(
      conn, [&](const ValueSite &, const std::string &value) -> Result<std::optional<std::string>> {
        // An empty string stays empty, so it can still be told from a filled value without a key.
        if (value.empty() || is_encrypted_data(value))
          return std::nullopt;
        // Writing the plain value back would let the marker say "done" over plain data.
        auto encrypted = encrypt_with_key(*key, value);
        if (!encrypted)
          return fail("Encryption failed");
        return encrypted;
      });
}

Status run_pending_pii_migration(sqlite::Connection &conn, const Session &session) {
  if (!is_unlocked(session) || is_true(read_setting(conn, keys::kPiiMigrationDone)))
    return {};
  log::info(kLogTarget, "Running PII auto-migration...");
  RETURN_IF_ERROR(migrate_plaintext_pii(conn, session));
  RETURN_IF_ERROR(write_setting(conn, keys::kPiiMigrationDone, "true"));
  log::info(kLogTarget, "PII auto-migration completed");
  return {};
}

} // namespace vellacorde::encryption
