/*
 * Encrypts and decrypts the protected fields of records, one text value at a time. Which fields
 * count comes from the store's column tables; with_protected_fields walks them in a copy of the
 * record and hands each text to a change that uses the session's key. Without a key a value stays
 * as it was and no error is raised, which is why a writer has to pass
 * ensure_protected_write_allowed before it calls encrypt_entity_fields.
 */
#include "encryption/field_encryption.hpp"

#include <map>

#include "encryption/lock_state.hpp"
#include "encryption/settings_store.hpp"
#include "store/record_columns.hpp"
#include "support/base64.hpp"
#include "support/utf8.hpp"

namespace vellacorde::encryption {
namespace {

constexpr std::size_t kMinEncryptedBytes = kNonceBytes + kTagBytes; // 28

// The JSON keys of each entity type's protected columns, from the record kinds' column tables.
const std::map<std::string, std::vector<std::string>, std::less<>> &field_lists() {
  // Built on the first call and kept for the life of the process, so references into it stay
  // valid. std::less<> lets a string_view be looked up without making a string.
  static const auto lists = [] {
    std::map<std::string, std::vector<std::string>, std::less<>> out;
    for (const auto &table : store::record_tables()) {
      if (table.entity_type.empty())
        continue;
      std::vector<std::string> keys;
      for (const auto &column : table.columns) {
        if (column.is_protected)
          keys.emplace_back(column.key);
      }
      // Types with nothing to protect get no entry, so protected_fields answers them like unknown
      // types, with an empty list.
      if (!keys.empty())
        out.emplace(std::string(table.entity_type), std::move(keys));
    }
    return out;
  }();
  return lists;
}

} // namespace

const std::vector<std::string> &protected_fields(std::string_view entity_type) {
  static const std::vector<std::string> none;
  auto it = field_lists().find(entity_type);
  return it == field_lists().end() ? none : it->second;
}

// A fresh nonce each time makes equal texts encrypt differently, so stored values cannot be
// compared with each other. "hello" becomes 12 + 5 + 16 = 33 bytes, 44 Base64 characters.
std::optional<std::string> encrypt_with_key(const DataKey &key, std::string_view plain) {
  auto nonce = random_bytes(kNonceBytes);
  if (!nonce)
    return std::nullopt;
  auto sealed = aes_gcm_seal(key, *nonce, plain);
  if (!sealed)
    return std::nullopt;
  return base64::encode(*sealed);
}

std::optional<std::string> decrypt_with_key(const DataKey &key, std::string_view stored) {
  auto sealed = base64::decode(stored);
  if (!sealed || sealed->size() < kNonceBytes)
    return std::nullopt;
  auto plain = aes_gcm_open(key, *sealed);
  if (!plain)
    return std::nullopt;
  // The text goes into JSON strings, which must be UTF-8, so authenticated bytes that are not are
  // treated like a failed decryption.
  if (utf8::first_invalid(*plain)) {
    wipe(*plain);
    return std::nullopt;
  }
  return plain;
}

std::optional<std::string> encrypt_with_stored_key(const Session &session, std::string_view plain) {
  auto key = held_data_key(session);
  if (!key)
    return std::nullopt;
  return encrypt_with_key(*key, plain);
}

std::optional<std::string> decrypt_with_stored_key(const Session &session,
                                                   std::string_view stored) {
  auto key = held_data_key(session);
  if (!key)
    return std::nullopt;
  return decrypt_with_key(*key, stored);
}

// Looks at the shape alone: 40 unpadded Base64 characters decode to 30 bytes and pass, 36 decode
// to 27 and do not. Ordinary text can pass too, so decryption still has to succeed.
bool is_encrypted_data(std::string_view text) {
  auto size = base64::decoded_size(text);
  return size && *size >= kMinEncryptedBytes;
}

std::string encrypt_field_with_stored_key(const Session &session, std::string_view text) {
  auto encrypted = encrypt_with_stored_key(session, text);
  return encrypted ? std::move(*encrypted) : std::string(text);
}

std::string decrypt_field_with_stored_key(const Session &session, std::string_view text) {
  if (!is_encrypted_data(text))
    return std::string(text);
  // Text that merely looks encrypted fails here and comes back as it was.
  auto plain = decrypt_with_stored_key(session, text);
  return plain ? std::move(*plain) : std::string(text);
}

// Asks for a held data key, not for the session's lock flag, which lock_app sets while the key
// stays held.
bool is_unlocked(const Session &session) { return held_data_key(session) != nullptr; }

namespace {

// A copy of `record` with `change` applied to each of the entity's protected fields that holds
// text; a record of an entity without protected fields, or not an object, comes back as it is.
template <class Change>
Json with_protected_fields(std::string_view entity_type, const Json &record, Change &&change) {
  const auto &fields = protected_fields(entity_type);
  if (fields.empty() || !record.is_object())
    return record;
  Json copy = record;
  for (const auto &field : fields) {
    auto it = copy.find(field);
    // Missing fields, nulls and numbers are passed over.
    if (it != copy.end() && it->is_string())
      change(*it);
  }
  return copy;
}

} // namespace

Json encrypt_entity_fields(const Session &session, std::string_view entity_type,
                           const Json &record) {
  return with_protected_fields(entity_type, record, [&session](Json &value) {
    // An empty value is stored empty: a field never filled in stays recognisably unfilled.
    const auto &plain = value.get_ref<const std::string &>();
    if (plain.empty())
      return;
    if (auto encrypted = encrypt_with_stored_key(session, plain))
      value = std::move(*encrypted);
  });
}

Json decrypt_entity_fields(const Session &session, std::string_view entity_type,
                           const Json &record) {
  return with_protected_fields(entity_type, record, [&session](Json &value) {
    const auto &text = value.get_ref<const std::string &>();
    if (is_encrypted_data(text))
      value = decrypt_field_with_stored_key(session, text);
  });
}

Status ensure_protected_write_allowed(sqlite::Connection &conn, const Session &session,
                                      std::string_view entity_type, const Json &record) {
  if (is_unlocked(session))
    return {};
  bool carries_personal_data = false;
  if (entity_type == "trust_tax_id") {
    carries_personal_data = true;
  } else if (record.is_object()) {
    for (const auto &field : protected_fields(entity_type)) {
      auto it = record.find(field);
      if (it != record.end() && it->is_string() && !it->get_ref<const std::string &>().empty())
        carries_personal_data = true;
    }
  }
  if (!carries_personal_data)
    return {};
  // Before any passphrase exists there is no key to encrypt with, and plain storage stands;
  // the one-time migration encrypts it once a key is held.
  if (!is_passphrase_set(session)) {
    // The session may not know of a passphrase the database already has, so both must lack one
    // before plain storage is allowed.
    ASSIGN_OR_RETURN(auto stored, passphrase_stored(conn));
    if (!stored)
      return {};
  }
  return fail("Personal data cannot be saved while the encryption key is not available: unlock "
              "the application with your passphrase first");
}

} // namespace vellacorde::encryption
