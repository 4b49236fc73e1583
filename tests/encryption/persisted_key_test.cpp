// The persisted data key: the credential store first, the legacy settings row moved once.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "encryption/credential_store.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/persisted_key.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde::encryption {
namespace {

constexpr const char *kKey = "abababababababababababababababababababababababababababababababab";

class PersistedKey : public ::testing::Test {
protected:
  testing::TestDb t;
  long long legacy_rows() {
    return t.scalar("SELECT COUNT(*) FROM settings WHERE key = 'db_encryption_key'");
  }
};

CredentialStore failing_store() {
  return CredentialStore{[]() -> Result<std::optional<std::string>> { return fail("no bus"); },
                         [](std::string_view) -> Status { return fail("keyring is locked"); }};
}

TEST_F(PersistedKey, LegacyRowMovesIntoTheStoreAndIsWipedFromTheFile) {
  // As on SQLite builds whose default leaves deleted bytes in place.
  t.exec("PRAGMA secure_delete = OFF");
  t.exec(std::string("INSERT INTO settings (key, value) VALUES ('db_encryption_key', '") + kKey +
         "')");
  EXPECT_EQ(load_persisted_db_key(t.conn()), kKey);
  EXPECT_EQ(legacy_rows(), 0);
  EXPECT_EQ(credential_store_load().value(), kKey);
  EXPECT_EQ(load_persisted_db_key(t.conn()), kKey);   // now from the store
  EXPECT_EQ(t.scalar("PRAGMA secure_delete"), 0);     // the connection's setting is back

  // The deleted row's bytes are not left behind in a free page.
  t.conn().close();
  std::ifstream file(t.path(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find(kKey), std::string::npos);
}

TEST_F(PersistedKey, AStoreThatFailsKeepsTheLegacyRow) {
  set_credential_store(failing_store());
  t.exec(std::string("INSERT INTO settings (key, value) VALUES ('db_encryption_key', '") + kKey +
         "')");
  EXPECT_EQ(load_persisted_db_key(t.conn()), kKey);
  EXPECT_EQ(legacy_rows(), 1);
  auto saved = save_persisted_db_key(t.conn(), *DataKey::from_hex(kKey));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "keyring is locked");
  EXPECT_EQ(legacy_rows(), 1);
}

TEST_F(PersistedKey, SavingReplacesTheItemAndRemovesTheLegacyRow) {
  EXPECT_EQ(load_persisted_db_key(t.conn()), std::nullopt);
  t.exec("INSERT INTO settings (key, value) VALUES ('db_encryption_key', 'old')");
  ASSERT_TRUE(save_persisted_db_key(t.conn(), *DataKey::from_hex(kKey)));
  EXPECT_EQ(legacy_rows(), 0);
  EXPECT_EQ(load_persisted_db_key(t.conn()), kKey);
}

TEST_F(PersistedKey, TheKeyCheckTrialDecryptsStoredValues) {
  const auto key = *DataKey::from_hex(kKey);
  const auto other = *DataKey::from_hex(std::string(64, 'c'));
  auto check = [&](const DataKey &k) { return key_opens_stored_data(t.conn(), k); };
  t.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES ('t', 'T', 'living', "
         "'x', 'x')");
  EXPECT_TRUE(check(other)); // nothing stored: nothing to be wrong for

  // A plain value that only looks encrypted comes first; the right key is still found.
  const std::string lookalike(40, 'Q');
  ASSERT_TRUE(is_encrypted_data(lookalike));
  t.exec("INSERT INTO beneficiaries (id, trust_id, name, email) VALUES ('b', 't', 'B', '" +
         lookalike + "')");
  EXPECT_FALSE(check(key));
  auto insert = t.conn().prepare(
      "INSERT INTO assets (id, trust_id, name, type, account_number) VALUES ('a', 't', 'A', "
      "'other', ?1)");
  insert->bind(1, *encrypt_with_key(key, "ACCT-1"));
  ASSERT_TRUE(insert->run());
  EXPECT_TRUE(check(key));
  EXPECT_FALSE(check(other));

  // Only tax ids are encrypted: they are checked too.
  t.exec("DELETE FROM assets");
  t.exec("DELETE FROM beneficiaries");
  auto settings = t.conn().prepare("UPDATE trusts SET trust_settings = ?1");
  settings->bind(1, compact(Json{{"deep", Json::array({Json::array({1})})},
                                 {"tax_id", *encrypt_with_key(key, "12-3456789")}}));
  ASSERT_TRUE(settings->run());
  EXPECT_TRUE(check(key));
  EXPECT_FALSE(check(other));

  // The persisted key is handed out only when it passes.
  set_credential_store(make_memory_credential_store());
  ASSERT_TRUE(save_persisted_db_key(t.conn(), other));
  bool refused = false;
  EXPECT_EQ(load_verified_persisted_key(t.conn(), &refused), std::nullopt);
  EXPECT_TRUE(refused);
  ASSERT_TRUE(save_persisted_db_key(t.conn(), *DataKey::from_hex(kKey)));
  auto loaded = load_verified_persisted_key(t.conn(), &refused);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->to_hex(), kKey);
  EXPECT_FALSE(refused);
}

} // namespace
} // namespace vellacorde::encryption
