// Re-encryption from one key to another and the one-time encryption of plain values.
#include <gtest/gtest.h>

#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/pii_migration.hpp"
#include "encryption/protected_rows.hpp"
#include "encryption/reencrypt.hpp"

namespace vellacorde::encryption {
namespace {

namespace rows = protected_rows;

// Runs the two bulk passes over the protected values of a test database: one moves them from kOld
// to kNew, the other encrypts plain ones under the key the session holds. A test fills the tables
// with seed(), plants the odd values it cares about, runs a pass and reads the result back through
// stored() or expect_all_under(). Those two look at one row per table, so extra rows such as 'b-2'
// and 't-2' need queries of their own. The migration changes nothing until a key is held, so the
// order of restart_session, hold_key and the call matters.
constexpr const char *kOld = "1111111111111111111111111111111111111111111111111111111111111111";
constexpr const char *kNew = "2222222222222222222222222222222222222222222222222222222222222222";

class ProtectedColumns : public ::testing::Test {
protected:
  testing::TestDb t;
  // Each 'A' stands for six zero bits, so 40 of them decode to 30 bytes, enough to pass for an
  // encrypted value by length.
  static std::string base64_of_zeros() { return std::string(40, 'A'); }
};

TEST_F(ProtectedColumns, ReencryptMovesEveryValueAndKeepsTheRest) {
  rows::seed(t, kOld);
  t.exec("INSERT INTO beneficiaries (id, trust_id, name, email, phone) VALUES ('b-2', 't-1', "
         "'Plain', 'plain@example.com', NULL)");
  const auto before = rows::stored(t);
  ASSERT_TRUE(
      reencrypt_protected_columns(t.conn(), *DataKey::from_hex(kOld), *DataKey::from_hex(kNew)));
  rows::expect_all_under(t, kNew);
  for (const auto &[where, value] : rows::stored(t))
    EXPECT_NE(value, before.at(where)) << where; // a fresh value everywhere, tax id included
  // stored() takes only the first row of a table, so this row is checked directly: its '@' and '.'
  // are outside the Base64 alphabet, and neither it nor the NULL may be touched.
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM beneficiaries WHERE id = 'b-2' AND email = "
                     "'plain@example.com' AND phone IS NULL"),
            1);
  // The settings keep their other members, written compactly with sorted keys.
  auto settings = rows::settings_text(t);
  // rfind with position 0 is a starts-with test. The ciphertext in the middle can't be predicted,
  // so only the text on both sides of it is compared.
  EXPECT_EQ(settings.rfind("{\"alpha\":{\"a\":1,\"b\":2},\"tax_id\":\"", 0), 0u) << settings;
  EXPECT_NE(settings.find("\",\"zeta\":1}"), std::string::npos) << settings;
}

TEST_F(ProtectedColumns, ReencryptLeavesAValueItCannotDecryptAsStored) {
  rows::seed(t, kOld);
  // Each looks encrypted (valid Base64 of 28+ bytes) but opens under no key held here: a plain
  // 40-digit account number, and a value encrypted by another installation.
  const std::string account(40, '7');
  const std::string foreign = *testing::encrypt_with_key_hex(std::string(64, 'e'), "x");
  t.exec("UPDATE assets SET account_number = '" + account + "', zip = '" + base64_of_zeros() + "'");
  t.exec("UPDATE beneficiaries SET phone = '" + foreign + "'");
  auto moved =
      reencrypt_protected_columns(t.conn(), *DataKey::from_hex(kOld), *DataKey::from_hex(kNew));
  ASSERT_TRUE(moved) << moved.error();
  // The result counts the values left behind, not those moved: account_number, zip and phone make
  // 3. They don't turn the call into a failure.
  EXPECT_EQ(*moved, 3u);
  const std::map<std::string, std::string> left = {{"assets.account_number", account},
                                                   {"assets.zip", base64_of_zeros()},
                                                   {"beneficiaries.phone", foreign}};
  for (const auto &[where, value] : rows::stored(t)) {
    ASSERT_TRUE(value) << where;
    if (auto kept = left.find(where); kept != left.end()) {
      EXPECT_EQ(*value, kept->second) << where;
    } else {
      // Apart from the tax id, a seeded value's plain text is its own "<table>.<column>" name, so
      // the map key is also the expected text and a value written to the wrong column would show.
      EXPECT_EQ(testing::decrypt_with_key_hex(kNew, *value),
                where == "trusts.tax_id" ? rows::kTaxId : where)
          << where;
    }
  }
}

TEST_F(ProtectedColumns, RowsWithNothingToConvertAreNotWritten) {
  rows::seed(t, "");
  // SQLite counts a row as changed even when an UPDATE writes the value it already had, so an
  // equal total rules out needless writes that comparing values would miss.
  auto before = sqlite3_total_changes64(t.conn().raw());
  ASSERT_TRUE(
      reencrypt_protected_columns(t.conn(), *DataKey::from_hex(kOld), *DataKey::from_hex(kNew)));
  EXPECT_EQ(sqlite3_total_changes64(t.conn().raw()), before);
}

TEST_F(ProtectedColumns, MigrationEncryptsEveryPlainProtectedValueOnce) {
  rows::seed(t, "");
  t.exec("INSERT INTO beneficiaries (id, trust_id, name, email, phone, city) VALUES ('b-2', "
         "'t-1', 'Mixed', '', NULL, 'Albany')");
  // Encrypts the same text seed() put there, so expect_all_under still fits this row. A second
  // layer of encryption would make it decrypt to ciphertext instead.
  auto encrypted_phone = *testing::encrypt_with_key_hex(kOld, "beneficiaries.phone");
  t.exec("UPDATE beneficiaries SET phone = '" + encrypted_phone + "' WHERE id = 'b-1'");
  t.exec("INSERT INTO trusts (id, name, type, created_at, updated_at, trust_settings) VALUES "
         "('t-2', 'Broken', 'living', 'x', 'x', '{not json')");

  t.restart_session(false);
  ASSERT_TRUE(migrate_plaintext_pii(t.conn(), t.session)); // no key held: nothing happens
  // The call succeeds either way, so a value still in plain text is what shows that it did no
  // work.
  EXPECT_EQ(rows::stored(t).at("beneficiaries.email"), "beneficiaries.email");

  t.hold_key(kOld);
  ASSERT_TRUE(migrate_plaintext_pii(t.conn(), t.session));
  // Every protected column is covered, city, compensation and grantor snapshots included.
  rows::expect_all_under(t, kOld);
  EXPECT_EQ(rows::stored(t).at("beneficiaries.phone"), encrypted_phone); // left as it was
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM beneficiaries WHERE id = 'b-2' AND email = '' AND "
                     "phone IS NULL"),
            1);
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM trusts WHERE trust_settings = '{not json'"), 1);

  const auto once = rows::stored(t);
  ASSERT_TRUE(migrate_plaintext_pii(t.conn(), t.session));
  // Encrypting again would change the stored text, so equality with the first run's result shows
  // that finished values are skipped.
  EXPECT_EQ(rows::stored(t), once);
}

// Settings nested too deep to read are left as they are; the migration and the unlock that
// runs it go through for everything else.
TEST_F(ProtectedColumns, SettingsNestedTooDeepAreLeftAlone) {
  rows::seed(t, "");
  // The brackets balance, so this is well-formed JSON that fails on depth alone, and its plain tax
  // id sits at the top level where a shallow reader would find it.
  const std::string deep = "{\"tax_id\":\"98-7654321\",\"x\":" + std::string(100000, '[') +
                           std::string(100000, ']') + "}";
  auto insert = t.conn().prepare("INSERT INTO trusts (id, name, type, created_at, updated_at, "
                                 "trust_settings) VALUES ('t-2', 'Deep', 'living', 'x', 'x', ?)");
  ASSERT_TRUE(insert);
  insert->bind(1, deep);
  ASSERT_TRUE(insert->run());

  t.restart_session(false);
  ASSERT_EQ(t.call("set_passphrase", {{"passphrase", "correct horse 1!"}}),
            "\"Passphrase set successfully\"");
  ASSERT_EQ(t.call("lock_app").rfind("ERR", 0), std::string::npos);
  EXPECT_EQ(t.call_json("unlock_app", {{"passphrase", "correct horse 1!"}})["success"], true);
  // The data key here is neither kOld nor kNew, so it is taken from the session after the unlock.
  rows::expect_all_under(t, held_data_key(t.session)->to_hex());
  auto settings = t.conn().prepare("SELECT trust_settings FROM trusts WHERE id = 't-2'");
  ASSERT_TRUE(settings);
  // value_or(false) makes a failed step and a missing row both stop the test before the column is
  // read.
  ASSERT_TRUE(settings->step().value_or(false));
  EXPECT_EQ(settings->text(0).value_or(""), deep);

  // Reading reports no tax id, while setting and clearing refuse with an error, since both would
  // have to rewrite settings that can't be read.
  EXPECT_EQ(t.call("get_trust_tax_id", {{"trustId", "t-2"}}), "null");
  EXPECT_EQ(t.call("set_trust_tax_id", {{"trustId", "t-2"}, {"taxId", "1"}}),
            "ERR: Invalid trust settings: nested deeper than 512 levels");
  EXPECT_EQ(t.call("clear_trust_tax_id", {{"trustId", "t-2"}}),
            "ERR: Invalid trust settings: nested deeper than 512 levels");
}

TEST_F(ProtectedColumns, PendingMigrationRunsOnceThenMarks) {
  rows::seed(t, "");
  t.restart_session(false);
  ASSERT_TRUE(run_pending_pii_migration(t.conn(), t.session)); // no key: no run, no marker
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM settings WHERE key = 'pii_migration_done'"), 0);

  // A marker of 'TRUE' does not count as done: the run still goes ahead and leaves exactly one row
  // holding 'true'.
  t.exec("INSERT INTO settings (key, value) VALUES ('pii_migration_done', 'TRUE')");
  t.hold_key(kOld);
  ASSERT_TRUE(run_pending_pii_migration(t.conn(), t.session));
  rows::expect_all_under(t, kOld);
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM settings WHERE key = 'pii_migration_done' AND value "
                     "= 'true'"),
            1);

  // A plain value added after the marker acts as a probe: it would come back encrypted if the
  // second call ran the migration again.
  t.exec("UPDATE beneficiaries SET email = 'late@example.com'");
  ASSERT_TRUE(run_pending_pii_migration(t.conn(), t.session));
  EXPECT_EQ(rows::stored(t).at("beneficiaries.email"), "late@example.com");
}

TEST_F(ProtectedColumns, EncryptedValuesAreFoundWherePresent) {
  EXPECT_EQ(has_encrypted_values(t.conn()), false);
  rows::seed(t, "");
  EXPECT_EQ(has_encrypted_values(t.conn()), false);
  // Only the tax id inside the settings JSON is encrypted now, so looking at the table columns
  // alone would miss it. The check receives a connection and no key.
  t.exec("UPDATE trusts SET trust_settings = '{\"tax_id\":\"" +
         *testing::encrypt_with_key_hex(kOld, "12-3456789") + "\"}'");
  EXPECT_EQ(has_encrypted_values(t.conn()), true);
}

} // namespace
} // namespace vellacorde::encryption
