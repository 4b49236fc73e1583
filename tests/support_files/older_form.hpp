#pragma once
// A database as the release before the wrapped data key left it, built as that release built
// it: the passphrase verifier (Base64 salt ":" PBKDF2-HMAC-SHA-256 of the passphrase at 100,000
// iterations) in `passphrase_hash`, the data key derived over the same salt at 1,000
// iterations, and the copy of that key wrapped for backups in `backup_key`.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "encryption/backup_key.hpp"
#include "encryption/crypto.hpp"
#include "support/base64.hpp"
#include "support/json.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::testing {

struct OlderForm {
  std::string verifier;
  std::string key_hex;
};

inline OlderForm older_form(std::string_view passphrase) {
  auto salt = encryption::random_bytes(32).value();
  auto hash = encryption::pbkdf2_sha256(passphrase, salt, 100'000).value();
  auto key = encryption::pbkdf2_sha256(passphrase, salt, 1'000).value();
  std::string_view hash_bytes(reinterpret_cast<const char *>(hash.bytes.data()), hash.bytes.size());
  return {base64::encode(salt) + ":" + base64::encode(hash_bytes), key.to_hex()};
}

inline void put_setting(sqlite::Connection &conn, std::string_view key, std::string_view value) {
  auto statement = conn.prepare("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)");
  if (!statement)
    throw std::runtime_error(statement.error().text);
  statement->bind_all(key, value);
  if (!statement->run())
    throw std::runtime_error("storing a setting failed");
}

// The stored value of `key`, nullopt when its row is absent.
inline std::optional<std::string> stored_setting(sqlite::Connection &conn, std::string_view key) {
  auto statement = conn.prepare("SELECT value FROM settings WHERE key = ?");
  if (!statement)
    throw std::runtime_error(statement.error().text);
  statement->bind_all(key);
  auto row = statement->step();
  if (!row)
    throw std::runtime_error("reading a setting failed");
  if (!*row)
    return std::nullopt;
  return statement->text(0).value();
}

// Stores the older form's rows for `passphrase` (the backup copy too); its key.
inline OlderForm write_older_form(sqlite::Connection &conn, std::string_view passphrase) {
  OlderForm form = older_form(passphrase);
  put_setting(conn, "passphrase_hash", form.verifier);
  auto key = *encryption::DataKey::from_hex(form.key_hex);
  auto wrapped = encryption::wrap_data_key(key, passphrase).value();
  put_setting(conn, "backup_key",
              compact(Json{{"encryption", encryption::backup_key_member(wrapped)},
                           {"verifier", form.verifier}}));
  return form;
}

} // namespace vellacorde::testing
