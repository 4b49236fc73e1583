/*
 * Moves stored ciphertext from one data key to another, and tells whether there is any ciphertext
 * at all. Both functions run on the shared rewrite walk and differ in what their callback answers.
 */
#include "encryption/reencrypt.hpp"

#include <fmt/format.h>

#include "encryption/field_encryption.hpp"
#include "encryption/protected_columns.hpp"
#include "support/log.hpp"

namespace vellacorde::encryption {

Result<std::size_t> reencrypt_protected_columns(sqlite::Connection &conn, const DataKey &old_key,
                                                const DataKey &new_key) {
  std::size_t left = 0;
  auto walked = rewrite_protected_values(
      conn, [&](const ValueSite &, const std::string &value) -> Result<std::optional<std::string>> {
        if (!is_encrypted_data(value))
          return std::nullopt;
        auto plain = decrypt_with_key(old_key, value);
        if (!plain) {
          // Plain text that merely looks like ciphertext, or a value from another
          // installation: no key held here opens it, so it is kept exactly as stored.
          ++left;
          // Not an error, so one unreadable value cannot block the key change. With three
          // encrypted values of which one does not open, two are rewritten and the result is 1.
          return std::nullopt;
        }
        auto encrypted = encrypt_with_key(new_key, *plain);
        // Wiped before the outcome is checked, so the plain text is also cleared when encryption
        // fails.
        wipe(*plain);
        if (!encrypted)
          return fail("Encryption failed");
        return encrypted;
      });
  RETURN_IF_ERROR(walked);
  if (left > 0) {
    log::warn("vellacorde_lib::encryption",
              "{} stored value(s) could not be decrypted with the current data key and were "
              "left as stored",
              left);
  }
  return left;
}

Result<bool> has_encrypted_values(sqlite::Connection &conn) {
  bool found = false;
  auto walked = rewrite_protected_values(
      conn, [&](const ValueSite &, const std::string &value) -> Result<std::optional<std::string>> {
        found = found || is_encrypted_data(value);
        // Answering nullopt for each value keeps this walk from writing anything. It still reads
        // on after the first match.
        return std::nullopt;
      });
  RETURN_IF_ERROR(walked);
  return found;
}

} // namespace vellacorde::encryption
