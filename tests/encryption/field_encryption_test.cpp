// Field encryption: the stored form, the encrypted-value test, key texts and the entity
// transforms.
#include <gtest/gtest.h>

#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "support/base64.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde::encryption {
namespace {

// Seals sample values under a fixed key and checks what comes back, first through calls that take
// the key as hex text, then through helpers that use the key held in a Session. The two groups
// report trouble differently: the hex calls return nullopt, while the field helpers hand back
// their input, so plain and sealed values can pass through the same path. Order matters inside the
// tests that compare behaviour before and after hold(). The last test also uses a database,
// because a settings row decides whether plain writes are still accepted.
constexpr const char *kKey = "8f2a9c0d4b6e1f3a5c7e9b0d2f4a6c8e0b2d4f6a8c0e2b4d6f8a0c2e4b6d8f0a";
// Well formed but different from kKey, so a refusal under it comes from the decryption and not
// from parsing the key text.
constexpr const char *kOtherKey =
    "0000000000000000000000000000000000000000000000000000000000000001";

class FieldEncryption : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture object for each test, so a key held in one test is not there
  // in the next.
  Session session;
  // The text must be a valid 64-digit key, because the parsed result is dereferenced without a
  // check.
  void hold(const char *key_hex) { hold_data_key(session, *DataKey::from_hex(key_hex)); }
};

TEST_F(FieldEncryption, StoredFormAndFreshNonces) {
  auto a = testing::encrypt_with_key_hex(kKey, "jane@example.com");
  auto b = testing::encrypt_with_key_hex(kKey, "jane@example.com");
  ASSERT_TRUE(a && b);
  // The same text under the same key must give different stored values; equal ones would show that
  // a nonce was reused, which breaks AES-GCM.
  EXPECT_NE(*a, *b);
  // Nonce, ciphertext and tag: GCM does not pad, so the 16 bytes of text stay 16 and the total is
  // 44.
  EXPECT_EQ(base64::decoded_size(*a), 12u + 16u + 16u);
  EXPECT_EQ(testing::decrypt_with_key_hex(kKey, *a), "jane@example.com");
  EXPECT_EQ(testing::decrypt_with_key_hex(kKey, *b), "jane@example.com");
  EXPECT_EQ(testing::decrypt_with_key_hex(kOtherKey, *a), std::nullopt);

  auto empty = testing::encrypt_with_key_hex(kKey, "");
  ASSERT_TRUE(empty);
  // Empty text still carries 12 bytes of nonce and 16 of tag; 28 bytes make ten Base64 groups, so
  // 40 characters.
  EXPECT_EQ(empty->size(), 40u);
  EXPECT_EQ(testing::decrypt_with_key_hex(kKey, *empty), "");
}

TEST_F(FieldEncryption, KeyTexts) {
  std::string upper = kKey;
  for (auto &c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto sealed = testing::encrypt_with_key_hex(upper, "x");
  ASSERT_TRUE(sealed);
  EXPECT_EQ(testing::decrypt_with_key_hex(kKey, *sealed), "x");
  // In order: 63 digits, 62 digits (whole bytes, but only 31 of them), 64 characters with one that
  // is not hex, 66 digits, and no text.
  const std::string bad[] = {std::string(kKey).substr(1), std::string(kKey).substr(2),
                             std::string(kKey).substr(1) + "g", std::string(kKey) + "00", ""};
  for (const auto &key : bad) {
    EXPECT_EQ(testing::encrypt_with_key_hex(key, "x"), std::nullopt) << key;
    EXPECT_EQ(testing::decrypt_with_key_hex(key, *sealed), std::nullopt) << key;
  }
}

TEST_F(FieldEncryption, EncryptedValueTest) {
  // The shortest sealed value is 28 bytes, nonce plus tag around empty text, so 27 bytes fall just
  // under the limit and 28 just meet it.
  EXPECT_FALSE(is_encrypted_data(base64::encode(std::string(27, 'x'))));
  EXPECT_TRUE(is_encrypted_data(base64::encode(std::string(28, 'x'))));
  // 29 bytes leave two over after nine groups of three, so the text ends in one "=". Dropping it
  // leaves 39 characters, which must not count as Base64 even though the length is sufficient.
  std::string padding_missing = base64::encode(std::string(29, 'x'));
  padding_missing.pop_back();
  EXPECT_FALSE(is_encrypted_data(padding_missing));
  EXPECT_FALSE(is_encrypted_data("jane@example.com"));
  EXPECT_FALSE(is_encrypted_data(""));
}

TEST_F(FieldEncryption, FieldHelpersLeaveWhatTheyCannotHandle) {
  auto sealed = *testing::encrypt_with_key_hex(kKey, "555-0100");
  // No key held: plain in, stored text out unchanged.
  EXPECT_EQ(encrypt_field_with_stored_key(session, "plain"), "plain");
  EXPECT_EQ(decrypt_field_with_stored_key(session, sealed), sealed);
  EXPECT_FALSE(is_unlocked(session));

  hold(kKey);
  EXPECT_TRUE(is_unlocked(session));
  EXPECT_EQ(decrypt_field_with_stored_key(session, sealed), "555-0100");
  std::string damaged = sealed;
  // The 8-byte text seals to 36 bytes, which is 48 characters without padding. The last but one
  // character therefore carries bits of the tag, and changing it leaves valid Base64 that fails
  // authentication.
  damaged[damaged.size() - 2] = damaged[damaged.size() - 2] == 'A' ? 'B' : 'A';
  EXPECT_EQ(decrypt_field_with_stored_key(session, damaged), damaged);
  EXPECT_EQ(decrypt_field_with_stored_key(session, "plain text"), "plain text");
  // 30 bytes pass the encrypted-value test but were never sealed, so this reaches the decryption,
  // fails there and must come back unchanged.
  auto looks_encrypted = base64::encode(std::string(30, 'q'));
  EXPECT_EQ(decrypt_field_with_stored_key(session, looks_encrypted), looks_encrypted);
  EXPECT_EQ(decrypt_field_with_stored_key(session, encrypt_field_with_stored_key(session, "x")),
            "x");
}

TEST_F(FieldEncryption, EntityTransforms) {
  hold(kKey);
  // Mixes strings with a number, an empty string and a null, since only string values are sealed
  // and the other types must keep both type and value.
  Json record = {{"name", "Ann"},  {"relationship", "daughter"}, {"percentage", 50.0},
                 {"email", "a@x"}, {"phone", 5550100},           {"city", ""},
                 {"zip", nullptr}};
  Json encrypted = encrypt_entity_fields(session, "beneficiary", record);
  EXPECT_EQ(encrypted["name"], "Ann");
  EXPECT_EQ(encrypted["relationship"], "daughter");
  EXPECT_EQ(encrypted["percentage"], 50.0);
  EXPECT_EQ(encrypted["phone"], 5550100);
  EXPECT_EQ(encrypted["zip"], nullptr);
  EXPECT_TRUE(is_encrypted_data(encrypted["email"].get<std::string>()));
  EXPECT_TRUE(is_encrypted_data(encrypted["city"].get<std::string>())); // empty text too
  EXPECT_EQ(decrypt_entity_fields(session, "beneficiary", encrypted), record);

  // An entity type without protected fields, a name in the wrong case and a value that is not an
  // object all pass through untouched, even with a key held.
  EXPECT_EQ(encrypt_entity_fields(session, "document", record), record);
  EXPECT_EQ(encrypt_entity_fields(session, "Beneficiary", record), record);
  EXPECT_EQ(encrypt_entity_fields(session, "beneficiary", Json::array({"a@x"})),
            Json::array({"a@x"}));
  // Values written before encryption existed come back as they are.
  EXPECT_EQ(decrypt_entity_fields(session, "beneficiary", record), record);

  EXPECT_EQ(protected_fields("asset"),
            (std::vector<std::string>{"account_number", "address", "city", "state", "zip"}));
  EXPECT_TRUE(protected_fields("meeting_minute").empty());
}

TEST_F(FieldEncryption, NoPlainPersonalDataOnceAPassphraseExists) {
  testing::TestDb t;
  auto &conn = t.conn();
  const Json with_email = {{"name", "Ann"}, {"email", "a@x"}};
  const Json without = {{"name", "Ann"}, {"email", ""}, {"phone", nullptr}};
  // Before any passphrase exists, plain storage stands.
  EXPECT_TRUE(ensure_protected_write_allowed(conn, session, "beneficiary", with_email));
  EXPECT_TRUE(ensure_protected_write_allowed(conn, session, "trust_tax_id", Json("12-3456789")));

  // The row alone switches the rule on: its value is no real verifier, and the session is never
  // loaded from it.
  t.exec("INSERT INTO settings (key, value) VALUES ('passphrase_hash', 'salt:hash')");
  EXPECT_FALSE(ensure_protected_write_allowed(conn, session, "beneficiary", with_email));
  EXPECT_FALSE(ensure_protected_write_allowed(conn, session, "trust_tax_id", Json("12-3456789")));
  // Empty and null fields hold nothing to protect, so this record may be written without a key.
  EXPECT_TRUE(ensure_protected_write_allowed(conn, session, "beneficiary", without));
  EXPECT_TRUE(ensure_protected_write_allowed(conn, session, "document", {{"name", "Deed"}}));

  // With a key held the writes are accepted again, as the values can now be sealed before they are
  // stored.
  hold(kKey);
  EXPECT_TRUE(ensure_protected_write_allowed(conn, session, "beneficiary", with_email));
  EXPECT_TRUE(ensure_protected_write_allowed(conn, session, "trust_tax_id", Json("12-3456789")));
}

} // namespace
} // namespace vellacorde::encryption
