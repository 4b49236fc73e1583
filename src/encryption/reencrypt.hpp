#pragma once
// Moving every stored protected value from one data key to another.
#include <cstddef>

#include "encryption/crypto.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::encryption {

// Re-encrypts every value that counts as encrypted from `old_key` to `new_key`; plain values
// stay as they are. A value that does not decrypt under the old key is left exactly as stored
// (it may be plain text that looks like ciphertext): the result is how many were left, which
// is also logged, without the values. A database failure is an error; the caller runs this
// inside a transaction and rolls everything back.
Result<std::size_t> reencrypt_protected_columns(sqlite::Connection &conn, const DataKey &old_key,
                                                const DataKey &new_key);

// Whether any stored protected value counts as encrypted.
Result<bool> has_encrypted_values(sqlite::Connection &conn);

} // namespace vellacorde::encryption
