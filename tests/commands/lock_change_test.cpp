// Passphrase change and recovery reset: everything moves to the new key, or nothing does.
#include "commands/lock_fixture.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/protected_rows.hpp"

namespace vellacorde::lock_test {
namespace {

namespace rows = protected_rows;

// The valid request from the old passphrase to the new one, shared by the tests that expect
// success and those that make a later step fail.
const Json kChange = {{"currentPassphrase", kPassphrase}, {"newPassphrase", kNewPassphrase}};

// Each test starts unlocked, with a passphrase set and sample values stored under old_key. The
// passphrase has to come first in SetUp, because the key used for seeding exists only after it.
class PassphraseChange : public LockTest {
protected:
  std::string old_key;
  void SetUp() override {
    LockTest::SetUp();
    set_up_passphrase();
    old_key = held_key();
    rows::seed(t, old_key);
  }
  // Nothing changed: verifier, keyring, held key and every value as before; after a restart
  // only the old passphrase opens the data.
  void expect_unchanged(const std::string &verifier) {
    // The caller must read the verifier before attempting the change; read afterwards, it would
    // only be compared with itself.
    EXPECT_EQ(setting("wrapped_data_key"), verifier);
    EXPECT_EQ(keyring_item(), old_key);
    // A session that is still locked, as after a refused recovery reset, must hold no key at all.
    EXPECT_EQ(held_key(), encryption::is_unlocked(t.session) ? old_key : "");
    rows::expect_all_under(t, old_key);
    restart();
    call("get_lock_state");
    EXPECT_EQ(unlock(kNewPassphrase)["success"], false);
    // This leaves the session unlocked under the old passphrase, which callers that go on to retry
    // the change rely on.
    EXPECT_EQ(unlock(kPassphrase)["success"], true);
    EXPECT_EQ(held_key(), old_key);
  }
};

TEST_F(PassphraseChange, MovesEveryValueToTheNewKey) {
  const auto before = rows::stored(t);
  EXPECT_EQ(call("change_passphrase", kChange), "\"Passphrase changed successfully\"");
  const std::string new_key = key_of(kNewPassphrase);
  // The data key itself changes, it is not just wrapped again under the new passphrase, so every
  // stored value has to be rewritten along with the keyring and the held key.
  EXPECT_NE(new_key, old_key);
  EXPECT_EQ(held_key(), new_key);
  EXPECT_EQ(keyring_item(), new_key);
  EXPECT_EQ(call("check_lock_status"), "false"); // the session goes on
  rows::expect_all_under(t, new_key);
  EXPECT_EQ(security_events("passphrase_change"), 1u);

  // Locking keeps the key in memory, so the next two lines check that the passphrase alone decides
  // whether the app opens.
  call("lock_app");
  EXPECT_EQ(unlock(kPassphrase)["success"], false);
  EXPECT_EQ(unlock(kNewPassphrase)["success"], true);
  EXPECT_EQ(held_key(), new_key);
}

TEST_F(PassphraseChange, RulesComeFirstAndTheWrongPassphraseChangesNothing) {
  const auto verifier = *setting("wrapped_data_key");
  // Both passphrases are bad here, and the error is about the new one: its rules are checked
  // before the current passphrase is tried, so no failed attempt is recorded.
  EXPECT_EQ(call("change_passphrase", {{"currentPassphrase", "wrong"}, {"newPassphrase", "weak"}}),
            "ERR: Passphrase must be at least 8 characters");
  EXPECT_EQ(setting("failed_attempts"), std::nullopt);
  EXPECT_EQ(call("change_passphrase",
                 {{"currentPassphrase", "wrong pass 1"}, {"newPassphrase", kNewPassphrase}}),
            "ERR: Current passphrase is incorrect");
  expect_unchanged(verifier);
}

// In SQLite, RAISE(ABORT) undoes only the statement that failed, not earlier ones in the
// transaction. The beneficiaries already converted return to the old key only if the whole change
// is rolled back.
TEST_F(PassphraseChange, AnUpdateFailingHalfWayLeavesEverythingUnderTheOldKey) {
  const auto verifier = *setting("wrapped_data_key");
  // Beneficiaries are converted first; the trustees' update then fails.
  t.exec("CREATE TRIGGER fail_halfway BEFORE UPDATE ON trustees BEGIN "
         "SELECT RAISE(ABORT, 'disk I/O error'); END");
  EXPECT_EQ(call("change_passphrase", kChange), "ERR: disk I/O error");
  t.exec("DROP TRIGGER fail_halfway");
  expect_unchanged(verifier);
  // And the change then works.
  EXPECT_EQ(call("change_passphrase", kChange), "\"Passphrase changed successfully\"");
  rows::expect_all_under(t, key_of(kNewPassphrase));
}

// With the app lock off the keyring's copy is what opens the app, so it must take the new key.
TEST_F(PassphraseChange, AKeyringThatCannotBeWrittenChangesNothingWithTheAppLockOff) {
  ASSERT_EQ(call("set_app_lock_enabled", {{"enabled", false}}), "null");
  const auto verifier = *setting("wrapped_data_key");
  auto real = keyring;
  // Only saving fails; loading, listing and relabelling still go to the real store. The change
  // must therefore notice the failed write itself and give up the new key everywhere.
  encryption::set_credential_store(encryption::CredentialStore{
      real.load,
      [](std::string_view, std::string_view, std::string_view) -> Status {
        return fail("The keyring is locked");
      },
      real.list, real.relabel});
  EXPECT_EQ(call("change_passphrase", kChange), "ERR: The keyring is locked");
  encryption::set_credential_store(real);
  expect_unchanged(verifier);
}

// Values that look encrypted but open under no key held here: a plain 40-digit account number
// and a value imported from another installation.
const std::string kPlainAccount(40, '4');
// Built at the first call and then kept, so the text put into the database and the text compared
// with it later are the same.
const std::string &foreign_value() {
  static const std::string value = *testing::encrypt_with_key_hex(std::string(64, 'e'), "x");
  return value;
}

// Call this after seeding: it overwrites two of the seeded values and leaves the rest encrypted
// under the current key.
void store_unopenable_values(testing::TestDb &t) {
  t.exec("UPDATE assets SET account_number = '" + kPlainAccount + "'");
  t.exec("UPDATE trustees SET email = '" + foreign_value() + "'");
}

// Those two exactly as stored, everything else under `key_hex`.
void expect_moved_but_unopenable(testing::TestDb &t, const std::string &key_hex) {
  for (const auto &[where, value] : rows::stored(t)) {
    // ASSERT_TRUE returns from this helper only; the calling test carries on after the failure.
    ASSERT_TRUE(value) << where;
    // Apart from the tax id, a seeded value's plain text is the name of its own place: what is
    // stored at beneficiaries.email decrypts to "beneficiaries.email". A value written to the
    // wrong column would therefore show up.
    if (where == "assets.account_number")
      EXPECT_EQ(*value, kPlainAccount);
    else if (where == "trustees.email")
      EXPECT_EQ(*value, foreign_value());
    else
      EXPECT_EQ(testing::decrypt_with_key_hex(key_hex, *value),
                where == "trusts.tax_id" ? rows::kTaxId : where)
          << where;
  }
}

TEST_F(PassphraseChange, AValueTheKeyCannotOpenStaysAsStoredAndTheChangeGoesOn) {
  store_unopenable_values(t);
  EXPECT_EQ(call("change_passphrase", kChange), "\"Passphrase changed successfully\"");
  const std::string new_key = key_of(kNewPassphrase);
  EXPECT_EQ(held_key(), new_key);
  EXPECT_EQ(keyring_item(), new_key);
  expect_moved_but_unopenable(t, new_key);
  call("lock_app");
  EXPECT_EQ(unlock(kNewPassphrase)["success"], true);
}

// Tests start locked with no key in memory, so a reset must get the old data key from the keyring
// unless the test supplies one.
class RecoveryReset : public PassphraseChange {
protected:
  Json codes;
  void SetUp() override {
    PassphraseChange::SetUp();
    // Fetched just once, since each successful call issues a new set and makes the former codes
    // invalid.
    codes = t.call_json("get_recovery_codes");
    restart(); // the passphrase is forgotten: a new, locked process
    call("get_lock_state");
  }
  std::string reset(const std::string &code, const std::string &passphrase = kNewPassphrase) {
    return call("reset_passphrase_with_recovery",
                {{"recoveryCode", code}, {"newPassphrase", passphrase}});
  }
  // Turns a code such as AB-CD into "  abcd ", to show that case, dashes and outer spaces don't
  // matter. The cast to unsigned char is needed because std::tolower is undefined for negative
  // char values.
  static std::string typed(std::string code) { // lower case, no dashes, surrounding spaces
    std::erase(code, '-');
    for (auto &c : code)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "  " + code + " ";
  }
};

TEST_F(RecoveryReset, ResetsUnlocksAndMovesEveryValue) {
  const std::string code = codes[2];
  EXPECT_EQ(call("verify_recovery_code", {{"code", typed(code)}}), "true");
  EXPECT_EQ(call("verify_recovery_code", {{"code", typed(code)}}), "true"); // never consumes
  EXPECT_EQ(call("verify_recovery_code", {{"code", ""}}), "false");

  // The weak passphrase is refused without using up the code, which the next line then spends.
  EXPECT_EQ(reset(typed(code), "weak"), "ERR: Passphrase must be at least 8 characters");
  EXPECT_EQ(reset(typed(code)), "\"Passphrase reset successfully\"");
  EXPECT_EQ(call("check_lock_status"), "false");
  EXPECT_EQ(setting("app_locked"), "false");
  const std::string new_key = key_of(kNewPassphrase);
  EXPECT_EQ(held_key(), new_key);
  EXPECT_EQ(keyring_item(), new_key);
  rows::expect_all_under(t, new_key);

  // Only the spent code becomes invalid; the others of the set, such as codes[3], keep working.
  EXPECT_EQ(call("verify_recovery_code", {{"code", code}}), "false");
  EXPECT_EQ(reset(code), "ERR: Invalid or already used recovery code");
  EXPECT_EQ(call("verify_recovery_code", {{"code", codes[3]}}), "true");

  restart();
  call("get_lock_state");
  EXPECT_EQ(unlock(kPassphrase)["success"], false);
  EXPECT_EQ(unlock(kNewPassphrase)["success"], true);
}

// The two unopenable values are passed over and stay as stored, since failing on them would leave
// no way in once the passphrase is forgotten.
TEST_F(RecoveryReset, AValueTheKeyCannotOpenDoesNotKeepTheUserOut) {
  store_unopenable_values(t);
  EXPECT_EQ(reset(codes[1]), "\"Passphrase reset successfully\"");
  EXPECT_EQ(call("check_lock_status"), "false");
  expect_moved_but_unopenable(t, key_of(kNewPassphrase));
  restart();
  call("get_lock_state");
  EXPECT_EQ(unlock(kNewPassphrase)["success"], true);
}

// Spending the code, storing the new verifier and converting the values stand or fall together:
// after the failure the code still verifies and the app is still locked.
TEST_F(RecoveryReset, AFailureHalfWayKeepsTheCodeAndTheData) {
  const auto verifier = *setting("wrapped_data_key");
  t.exec("CREATE TRIGGER fail_halfway BEFORE UPDATE ON grantor_versions BEGIN "
         "SELECT RAISE(ABORT, 'disk I/O error'); END");
  EXPECT_EQ(reset(codes[0]), "ERR: disk I/O error");
  t.exec("DROP TRIGGER fail_halfway");
  EXPECT_EQ(call("check_lock_status"), "true");
  EXPECT_EQ(call("verify_recovery_code", {{"code", codes[0]}}), "true");
  expect_unchanged(verifier);
}

TEST_F(RecoveryReset, WithoutAnyDataKeyEncryptedDataIsNotAbandoned) {
  // After the restart no key is in memory either, so an empty keyring leaves nothing that could
  // open the old values.
  auto empty = encryption::make_memory_credential_store();
  encryption::set_credential_store(empty);
  EXPECT_EQ(reset(codes[0]), "ERR: The stored personal data cannot be re-encrypted because its "
                             "data key is not available; the recovery code was not used");
  EXPECT_EQ(call("verify_recovery_code", {{"code", codes[0]}}), "true");

  // With nothing encrypted stored, the reset goes ahead.
  for (const char *table : {"grantor_versions", "grantors", "beneficiaries", "trustees",
                            "representatives", "trust_protectors", "assets"})
    t.exec(std::string("DELETE FROM ") + table);
  // The trust's own row stays, so its encrypted content is cleared separately; otherwise the reset
  // would still be refused.
  t.exec("UPDATE trusts SET trust_settings = NULL");
  EXPECT_EQ(reset(codes[0]), "\"Passphrase reset successfully\"");
}

TEST_F(RecoveryReset, APersistedKeyOfOtherDataIsPassedOver) {
  const std::string key = keyring_item().value_or("");
  // The keyring now holds a well-formed key that doesn't open the stored data. Using it would
  // leave every value unreadable under the new passphrase, so the reset must test the key before
  // relying on it.
  ASSERT_TRUE(save_keyring_item(std::string(64, 'a')));
  EXPECT_EQ(reset(codes[0]), "ERR: The stored personal data cannot be re-encrypted because its "
                             "data key is not available; the recovery code was not used");
  rows::expect_all_under(t, key);

  // The key held in memory opens the data: the reset moves it from that key.
  t.hold_key(key);
  EXPECT_EQ(reset(codes[0]), "\"Passphrase reset successfully\"");
  rows::expect_all_under(t, key_of(kNewPassphrase));
  EXPECT_EQ(keyring_item(), key_of(kNewPassphrase));
}

TEST_F(RecoveryReset, ANewSetReplacesTheOldAndAFailedIssueKeepsIt) {
  ASSERT_EQ(unlock(kPassphrase)["success"], true);
  // The trigger fires when exactly three codes are in the table. With the old eight still there it
  // would never fire, so the error shows that they are removed first and that the fourth new code
  // fails. The old set survives only because removal and inserts are rolled back together.
  t.exec(
      "CREATE TRIGGER fail_issue BEFORE INSERT ON recovery_codes WHEN "
      "(SELECT COUNT(*) FROM recovery_codes) = 3 BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  EXPECT_EQ(call("get_recovery_codes"), "ERR: disk is full");
  t.exec("DROP TRIGGER fail_issue");
  for (const auto &code : codes)
    EXPECT_EQ(call("verify_recovery_code", {{"code", code}}), "true");

  auto fresh = t.call_json("get_recovery_codes");
  EXPECT_NE(fresh, codes);
  for (const auto &code : codes)
    EXPECT_EQ(call("verify_recovery_code", {{"code", code}}), "false");
  EXPECT_EQ(call("verify_recovery_code", {{"code", fresh[7]}}), "true");
}

} // namespace
} // namespace vellacorde::lock_test
