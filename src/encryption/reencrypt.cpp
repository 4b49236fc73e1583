#include "encryption/reencrypt.hpp"

#include <fmt/format.h>

#include "encryption/field_encryption.hpp"
#include "encryption/protected_columns.hpp"

namespace vellacorde::encryption {

Status reencrypt_protected_columns(sqlite::Connection &conn, const DataKey &old_key,
                                   const DataKey &new_key) {
  return rewrite_protected_values(
      conn,
      [&](const ValueSite &site, const std::string &value) -> Result<std::optional<std::string>> {
        if (!is_encrypted_data(value))
          return std::nullopt;
        auto plain = decrypt_with_key(old_key, value);
        if (!plain) {
          return fail(fmt::format(
              "The stored value {}.{} of {} cannot be decrypted with the current data key",
              site.table, site.column, site.id));
        }
        auto encrypted = encrypt_with_key(new_key, *plain);
        wipe(*plain);
        if (!encrypted)
          return fail("Encryption failed");
        return encrypted;
      });
}

Result<bool> has_encrypted_values(sqlite::Connection &conn) {
  bool found = false;
  auto walked = rewrite_protected_values(
      conn, [&](const ValueSite &, const std::string &value) -> Result<std::optional<std::string>> {
        found = found || is_encrypted_data(value);
        return std::nullopt;
      });
  RETURN_IF_ERROR(walked);
  return found;
}

} // namespace vellacorde::encryption
