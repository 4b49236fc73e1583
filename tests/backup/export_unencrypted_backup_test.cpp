/*
 * Checks the command that writes the trusts out as readable JSON, by calling it by name and
 * reading back the file it leaves. The fixture starts with no data key, so a test that expects
 * success has to call hold_key first. The tests cover the refusal without a key, the text values
 * of each record, and the permission bits of the file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "backup/backup_fixture.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "support/json.hpp"

namespace vellacorde::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char *kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

struct UnencryptedBackup : ::testing::Test {
  // Not locked, and holding no data key: what the command itself must refuse.
  TestDb t{StartsWith::no_key};
  // Declared after t because its initialiser reads t.dir, and members are built in the order of
  // their declaration.
  fs::path out = t.dir.path / "plain.json";
  std::string run() { return t.call("export_unencrypted_backup", {{"outputPath", out.string()}}); }
};

TEST_F(UnencryptedBackup, RefusedWithoutADataKey) {
  insert_small_database(t);
  EXPECT_EQ(run(), "ERR: App must be unlocked to export unencrypted backup");
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(UnencryptedBackup, EveryValueIsTextWithProtectedColumnsDecrypted) {
  t.hold_key(kKey);
  ASSERT_TRUE(encryption::is_unlocked(t.session));
  PinnedClock clock;
  const std::string email =
      encryption::encrypt_field_with_stored_key(t.session, "maria@example.com");
  // Encrypted with the held key but stored in conditions, which is not a protected column, so the
  // export has to give this ciphertext back unchanged.
  const std::string notes = encryption::encrypt_field_with_stored_key(t.session, "not protected");
  // Without this check, encryption that returned its input would let the email comparison below
  // pass with nothing decrypted.
  ASSERT_NE(email, "maria@example.com");
  t.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES "
         "('t1', 'One', 'living', 'c', 'u'), ('t2', 'Empty', 'living', 'c', 'u')");
  t.exec("INSERT INTO beneficiaries (id, trust_id, name, email, phone, percentage, is_primary, "
         "conditions) VALUES ('b1', 't1', 'María', '" +
         email + "', '555-0100', 50, 1, '" + notes + "')");
  // A value that looks encrypted but was written under another key stays as stored.
  t.exec("INSERT INTO assets (id, trust_id, name, type, value, account_number, city) VALUES "
         "('a1', 't1', 'House', 'real_estate', 500, '" +
         std::string(kCipherAccount) + "', NULL)");

  EXPECT_EQ(run(), "\"Unencrypted backup exported to " + out.string() + "\"");
  const std::string text = read_text(out);
  EXPECT_NE(text.back(), '\n');
  Json document = Json::parse(text);
  EXPECT_EQ(document["exported_at"], kPinnedTime);
  EXPECT_EQ(document["unencrypted"], true);
  EXPECT_EQ(document["version"], 2);
  ASSERT_EQ(document["trusts"].size(), 2u);

  const Json &first = document["trusts"][0];
  EXPECT_EQ(first["id"], "t1");
  const Json &beneficiary = first["entities"]["beneficiaries"][0];
  EXPECT_EQ(beneficiary["email"], "maria@example.com");
  EXPECT_EQ(beneficiary["phone"], "555-0100");
  EXPECT_EQ(beneficiary["conditions"], notes);
  // Stored as the numbers 50 and 1, yet written as empty text, just like the zip that the insert
  // did not give.
  EXPECT_EQ(beneficiary["percentage"], "");
  EXPECT_EQ(beneficiary["is_primary"], "");
  EXPECT_EQ(beneficiary["zip"], "");
  EXPECT_EQ(beneficiary["name"], "María");
  EXPECT_EQ(beneficiary["created_at"], "");
  const Json &asset = first["entities"]["assets"][0];
  EXPECT_EQ(asset["account_number"], kCipherAccount);
  EXPECT_EQ(asset["value"], "");
  EXPECT_EQ(asset["city"], "");
  for (const auto &table : first["entities"]) {
    for (const auto &row : table) {
      for (const auto &value : row)
        EXPECT_TRUE(value.is_string()) << row.dump();
    }
  }
  // Every table of the six, also when a trust has no records.
  const Json empty_tables = {
      {"assets", Json::array()},           {"beneficiaries", Json::array()},
      {"grantors", Json::array()},         {"representatives", Json::array()},
      {"trust_protectors", Json::array()}, {"trustees", Json::array()}};
  // Comparing the whole object also shows that the entry holds nothing beyond its id and its
  // tables: the name 'Empty' is not in it.
  EXPECT_EQ(document["trusts"][1], (Json{{"entities", empty_tables}, {"id", "t2"}}));
}

// Plain personal data is readable by the user alone, also when an older file was wider open.
TEST_F(UnencryptedBackup, FileIsOnlyForTheUser) {
  t.hold_key(kKey);
  write_text(out, "old");
  fs::permissions(out, fs::perms(0644));
  ASSERT_EQ(run(), "\"Unencrypted backup exported to " + out.string() + "\"");
  struct stat info {};
  ASSERT_EQ(::stat(out.c_str(), &info), 0);
  // The mask 07777 drops the file type bits of st_mode; the 0644 of the older file has to become
  // 0600.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // No clock is pinned here, so the time is taken from the file itself and the rest is compared
  // byte for byte, key order and indentation included.
  EXPECT_EQ(read_text(out),
            "{\n  \"exported_at\": " + Json::parse(read_text(out))["exported_at"].dump() +
                ",\n  \"trusts\": [],\n  \"unencrypted\": true,\n  \"version\": 2\n}");
}

} // namespace
} // namespace vellacorde::testing
