#pragma once
// AES-256-GCM of single protected values. Stored form: standard Base64 of
// nonce (12) | ciphertext | tag (16), no associated data. Values that do not decode to more
// than 27 bytes are plain text and pass through unchanged.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encryption/crypto.hpp"
#include "encryption/session.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::encryption {

// The protected fields of an entity type key, in order; empty for any other key.
const std::vector<std::string> &protected_fields(std::string_view entity_type);

// With the session's held data key; absent when no key is held.
std::optional<std::string> encrypt_with_stored_key(const Session &session, std::string_view plain);
std::optional<std::string> decrypt_with_stored_key(const Session &session, std::string_view stored);

bool is_encrypted_data(std::string_view text);
// Never fail: the input comes back unchanged when it cannot be handled.
std::string encrypt_field_with_stored_key(const Session &session, std::string_view text);
std::string decrypt_field_with_stored_key(const Session &session, std::string_view text);
bool is_unlocked(const Session &session);

// The same primitives with a key already decoded (re-encryption and migration loops).
std::optional<std::string> encrypt_with_key(const DataKey &key, std::string_view plain);
std::optional<std::string> decrypt_with_key(const DataKey &key, std::string_view stored);

// Copies of a record's JSON object form with the entity type's protected fields transformed.
Json encrypt_entity_fields(const Session &session, std::string_view entity_type,
                           const Json &record);
Json decrypt_entity_fields(const Session &session, std::string_view entity_type,
                           const Json &record);

// Refuses to store personal data in the clear: fails when a passphrase is set but no data key
// is held and `record` carries a non-empty protected field of `entity_type` (or, for
// entity_type "trust_tax_id", any value). Record writers call it, on their locked connection,
// before encrypt_entity_fields.
Status ensure_protected_write_allowed(sqlite::Connection &conn, const Session &session,
                                      std::string_view entity_type, const Json &record);

} // namespace vellacorde::encryption
