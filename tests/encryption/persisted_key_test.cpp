// The persisted data key: the credential store first, the legacy settings row moved once.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "encryption/credential_store.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/persisted_key.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde::encryption {
namespace {

constexpr const char *kKey = "abababababababababababababababababababababababababababababababab";

class PersistedKey : public ::testing::Test {
protected:
  testing::TestDb t;
  void TearDown() override { reset_protection_for_tests(true); }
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
  EXPECT_EQ(load_persisted_db_key(t.db->conn), kKey);
  EXPECT_EQ(legacy_rows(), 0);
  EXPECT_EQ(credential_store_load().value(), kKey);
  EXPECT_EQ(load_persisted_db_key(t.db->conn), kKey); // now from the store
  EXPECT_EQ(t.scalar("PRAGMA secure_delete"), 0);     // the connection's setting is back

  // The deleted row's bytes are not left behind in a free page.
  t.db->conn.close();
  std::ifstream file(t.path(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find(kKey), std::string::npos);
}

TEST_F(PersistedKey, AStoreThatFailsKeepsTheLegacyRow) {
  set_credential_store(failing_store());
  t.exec(std::string("INSERT INTO settings (key, value) VALUES ('db_encryption_key', '") + kKey +
         "')");
  EXPECT_EQ(load_persisted_db_key(t.db->conn), kKey);
  EXPECT_EQ(legacy_rows(), 1);
  auto saved = save_persisted_db_key(t.db->conn, kKey);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "keyring is locked");
  EXPECT_EQ(legacy_rows(), 1);
}

TEST_F(PersistedKey, SavingReplacesTheItemAndRemovesTheLegacyRow) {
  EXPECT_EQ(load_persisted_db_key(t.db->conn), std::nullopt);
  t.exec("INSERT INTO settings (key, value) VALUES ('db_encryption_key', 'old')");
  ASSERT_TRUE(save_persisted_db_key(t.db->conn, kKey));
  EXPECT_EQ(legacy_rows(), 0);
  EXPECT_EQ(load_persisted_db_key(t.db->conn), kKey);
}

} // namespace
} // namespace vellacorde::encryption
