// The data key is random and kept only wrapped under the passphrase's 600,000-iteration
// derivation: no file of a data folder, new or moved from the older form, lets a guess be
// tested more cheaply. Folders of the previous release open, unlock and read every value with
// the lock on and off, and move at the first entry of the passphrase.
#include "commands/lock_fixture.hpp"
#include "commands/offline_guess.hpp"
#include "encryption/data_key_wrap.hpp"
#include "encryption/protected_rows.hpp"
#include "support_files/older_form.hpp"

namespace vellacorde::lock_test {
namespace {

namespace rows = protected_rows;

class KeyWrap : public LockTest {
protected:
  // A data folder as the previous release left it, with its values under the older key; the
  // app lock on, or off with that key in the keyring; opened by a new process. The older key.
  std::string make_older_folder(bool lock_on) {
    auto key = write_older_folder(lock_on);
    restart();
    return key;
  }
  std::string write_older_folder(bool lock_on) {
    auto form = testing::write_older_form(t.conn(), kPassphrase);
    rows::seed(t, form.key_hex);
    testing::put_setting(t.conn(), "pii_migration_done", "true");
    testing::put_setting(t.conn(), "app_locked", "true");
    if (!lock_on) {
      testing::put_setting(t.conn(), "app_lock_enabled", "false");
      EXPECT_TRUE(save_keyring_item(form.key_hex));
    }
    return form.key_hex;
  }
  void expect_new_form() {
    EXPECT_EQ(setting("passphrase_hash"), std::nullopt);
    EXPECT_EQ(setting("backup_key"), std::nullopt);
    auto wrap = encryption::read_stored_wrap(setting("wrapped_data_key").value_or(""));
    ASSERT_TRUE(wrap);
    EXPECT_GE(wrap->wrapped.iterations, 600'000u);
  }
  std::vector<std::string> cheap_tests(const std::string &passphrase) {
    auto folder = offline_guess::read_folder(t.dir.path, t.conn());
    return offline_guess::cheap_tests(folder, passphrase);
  }
};

// A new installation, used as people use it: records, recovery codes, the lock switched off
// and on, a passphrase change. Neither passphrase it ever had can be tested cheaply.
TEST_F(KeyWrap, NoFileOfANewInstallationTestsAGuessBelowTheWrapsCost) {
  set_up_passphrase();
  rows::seed(t, held_key());
  Json trust;
  add_trust_with_email("Oak", trust);
  ASSERT_EQ(t.call_json("get_recovery_codes").size(), 8u);
  ASSERT_EQ(call("set_app_lock_enabled", {{"enabled", false}}), "null");
  ASSERT_EQ(call("set_app_lock_enabled", {{"enabled", true}}), "null");
  ASSERT_EQ(call("change_passphrase",
                 {{"currentPassphrase", kPassphrase}, {"newPassphrase", kNewPassphrase}}),
            "\"Passphrase changed successfully\"");
  expect_new_form();
  rows::expect_all_under(t, held_key());
  for (const char *passphrase : {kPassphrase, kNewPassphrase})
    EXPECT_EQ(cheap_tests(passphrase), std::vector<std::string>()) << passphrase;
}

// A folder of the older form gives the guess away at 1,000 and 100,000 iterations (which shows
// what the check looks for) and keeps an earlier verifier in free space, as older releases left
// them; once moved by an unlock it gives nothing of the sort, and no trace of either verifier
// or of a value under the older keys is left in any file.
TEST_F(KeyWrap, NoFileOfAMovedInstallationTestsAGuessBelowTheWrapsCost) {
  const auto earlier = testing::older_form(kPassphrase);
  const std::string old_key = write_older_folder(true);
  // As SQLite builds without secure delete leave a row deleted by an earlier release.
  t.exec("PRAGMA secure_delete = OFF");
  testing::put_setting(t.conn(), "earlier_verifier", earlier.verifier);
  t.exec("DELETE FROM settings WHERE key = 'earlier_verifier'");
  restart();
  const auto older_values = rows::stored(t);
  const std::string verifier = *setting("passphrase_hash");
  const std::string earlier_salt = *encryption::get_salt_from_hash(earlier.verifier);
  auto raw = [&] { return offline_guess::read_bytes(t.path()); };
  ASSERT_NE(raw().find(earlier_salt), std::string::npos) << "the fixture keeps its free space";
  EXPECT_GE(cheap_tests(kPassphrase).size(), 2u) << "the older form is found out";

  call("get_lock_state");
  ASSERT_EQ(unlock(kPassphrase)["success"], true);
  expect_new_form();
  EXPECT_NE(held_key(), old_key);
  rows::expect_all_under(t, held_key());
  EXPECT_EQ(cheap_tests(kPassphrase), std::vector<std::string>());
  const std::string after = raw();
  for (const std::string &trace :
       {verifier, *encryption::get_salt_from_hash(verifier), earlier.verifier, earlier_salt})
    EXPECT_EQ(after.find(trace), std::string::npos) << trace;
  for (const auto &[where, value] : older_values)
    EXPECT_EQ(after.find(*value), std::string::npos) << where;
}

// The previous release's folder with the lock on: the passphrase opens it and moves it in the
// same unlock, and every value reads back, then and after a restart. Nothing else asks for it.
TEST_F(KeyWrap, AnOlderFolderWithTheLockOnUnlocksReadsEveryValueAndMoves) {
  const std::string old_key = make_older_folder(true);
  ASSERT_EQ(call("get_lock_state"),
            R"({"has_passphrase":true,"is_locked":true,"lockout_until":null})");
  EXPECT_EQ(unlock(kNewPassphrase)["success"], false);
  EXPECT_EQ(setting("passphrase_hash").has_value(), true) << "a wrong passphrase moves nothing";
  ASSERT_EQ(unlock(kPassphrase)["success"], true);
  expect_new_form();
  EXPECT_EQ(keyring_item(), held_key());
  rows::expect_commands_read_every_value(t);
  EXPECT_EQ(call("needs_key_move"), "false");

  restart();
  call("get_lock_state");
  ASSERT_EQ(unlock(kPassphrase)["success"], true);
  EXPECT_EQ(held_key(), key_of(kPassphrase));
  rows::expect_commands_read_every_value(t);
}

// With the lock off the older folder opens with the keyring's key and reads every value without
// a passphrase, as before, and stays as it is; the first entry of the passphrase (here a change)
// moves it, and the next start opens the data with the new key the keyring now holds.
TEST_F(KeyWrap, AnOlderFolderWithTheLockOffOpensWithoutAPassphraseAndMovesAtTheFirstEntry) {
  const std::string old_key = make_older_folder(false);
  EXPECT_EQ(call("get_lock_state"),
            R"({"has_passphrase":true,"is_locked":false,"lockout_until":null})");
  EXPECT_EQ(held_key(), old_key);
  rows::expect_commands_read_every_value(t);
  EXPECT_TRUE(setting("passphrase_hash")) << "nothing moves without the passphrase";

  ASSERT_EQ(call("change_passphrase",
                 {{"currentPassphrase", kPassphrase}, {"newPassphrase", kNewPassphrase}}),
            "\"Passphrase changed successfully\"");
  expect_new_form();
  EXPECT_EQ(keyring_item(), held_key());
  rows::expect_commands_read_every_value(t);

  restart();
  EXPECT_EQ(call("get_lock_state"),
            R"({"has_passphrase":true,"is_locked":false,"lockout_until":null})");
  rows::expect_commands_read_every_value(t);
}

// With the lock off the older folder opens with the keyring's key and is asked for the
// passphrase at every start until it is entered (a start that goes on without it leaves the
// folder as it was); a wrong one moves nothing, the right one moves it, and from then on no file
// tests a guess below the wrap's cost and no start asks again.
TEST_F(KeyWrap, AnOlderFolderWithTheLockOffIsAskedAtEachStartUntilThePassphraseMovesIt) {
  const std::string old_key = make_older_folder(false);
  EXPECT_GE(cheap_tests(kPassphrase).size(), 2u) << "the older form is found out";
  for (int start = 0; start < 2; ++start) {
    EXPECT_EQ(call("get_lock_state"),
              R"({"has_passphrase":true,"is_locked":false,"lockout_until":null})");
    EXPECT_EQ(call("needs_key_move"), "true") << start;
    EXPECT_EQ(held_key(), old_key);
    rows::expect_commands_read_every_value(t);
    restart();
  }
  call("get_lock_state");
  EXPECT_EQ(call("move_data_key", {{"passphrase", kNewPassphrase}}),
            R"({"success":false,"failed_attempts":1,"lockout_seconds":null})");
  EXPECT_TRUE(setting("passphrase_hash")) << "a wrong passphrase moves nothing";
  EXPECT_EQ(call("needs_key_move"), "true");
  EXPECT_EQ(held_key(), old_key);

  ASSERT_EQ(call("move_data_key", {{"passphrase", kPassphrase}}),
            R"({"success":true,"failed_attempts":0,"lockout_seconds":null})");
  expect_new_form();
  EXPECT_NE(held_key(), old_key);
  EXPECT_EQ(held_key(), key_of(kPassphrase));
  EXPECT_EQ(keyring_item(), held_key());
  rows::expect_all_under(t, held_key());
  rows::expect_commands_read_every_value(t);
  EXPECT_EQ(call("needs_key_move"), "false");
  EXPECT_EQ(cheap_tests(kPassphrase), std::vector<std::string>());
  // Entered again (a second press), it finds nothing left to move.
  EXPECT_EQ(call("move_data_key", {{"passphrase", kPassphrase}}),
            R"({"success":true,"failed_attempts":0,"lockout_seconds":null})");
  EXPECT_EQ(held_key(), key_of(kPassphrase));

  restart();
  EXPECT_EQ(call("get_lock_state"),
            R"({"has_passphrase":true,"is_locked":false,"lockout_until":null})");
  EXPECT_EQ(call("needs_key_move"), "false");
  EXPECT_EQ(held_key(), key_of(kPassphrase));
  rows::expect_commands_read_every_value(t);
}

// A folder of the new form is never asked, with the lock on or off.
TEST_F(KeyWrap, ANewFolderIsNeverAskedForTheMove) {
  set_up_passphrase();
  rows::seed(t, held_key());
  EXPECT_EQ(call("needs_key_move"), "false");
  for (bool lock_on : {true, false}) {
    ASSERT_EQ(call("set_app_lock_enabled", {{"enabled", lock_on}}), "null");
    restart();
    call("get_lock_state");
    if (lock_on) {
      ASSERT_EQ(unlock(kPassphrase)["success"], true);
    }
    EXPECT_EQ(call("needs_key_move"), "false") << lock_on;
    rows::expect_commands_read_every_value(t);
  }
}

// A wrong passphrase given for the move is an unlock attempt like any other: it counts toward
// the same lock-out as the unlock, with the same replies and security events, and while the
// lock-out runs even the right passphrase is turned away, across a restart, and moves nothing.
TEST_F(KeyWrap, AWrongPassphraseForTheMoveCountsTowardTheUnlocksLockOut) {
  make_older_folder(false);
  call("get_lock_state");
  auto move = [&](const char *passphrase) {
    return call("move_data_key", {{"passphrase", passphrase}});
  };
  EXPECT_EQ(move(kNewPassphrase),
            R"({"success":false,"failed_attempts":1,"lockout_seconds":null})");
  EXPECT_EQ(call("unlock_app", {{"passphrase", kNewPassphrase}}),
            R"({"success":false,"failed_attempts":2,"lockout_seconds":null})");
  EXPECT_EQ(move(kNewPassphrase), R"({"success":false,"failed_attempts":3,"lockout_seconds":300})");
  EXPECT_EQ(security_events("unlock_failed"), 3u);
  *now += 100;
  EXPECT_EQ(move(kPassphrase), R"({"success":false,"failed_attempts":3,"lockout_seconds":200})");
  EXPECT_EQ(call("check_lock_status"), "false") << "the app lock is off: the app stays open";
  restart();
  EXPECT_EQ(call("get_lock_state"),
            R"({"has_passphrase":true,"is_locked":false,"lockout_until":1700000300})");
  EXPECT_EQ(move(kPassphrase), R"({"success":false,"failed_attempts":3,"lockout_seconds":200})");
  EXPECT_TRUE(setting("passphrase_hash")) << "nothing moved during the lock-out";
  EXPECT_EQ(security_events("unlock_failed"), 3u);

  *now += 200;
  EXPECT_EQ(move(kPassphrase), R"({"success":true,"failed_attempts":0,"lockout_seconds":null})");
  expect_new_form();
  EXPECT_EQ(setting("failed_attempts"), std::nullopt);
  EXPECT_EQ(setting("lockout_until"), std::nullopt);
}

// The reset with a recovery code moves an older folder too: the keyring's older key opens its
// values, which end under the new wrapped key, and the start that asked is not asked again.
TEST_F(KeyWrap, ARecoveryResetMovesAnOlderFolder) {
  make_older_folder(false);
  call("get_lock_state");
  ASSERT_EQ(call("needs_key_move"), "true");
  const Json codes = t.call_json("get_recovery_codes");
  ASSERT_EQ(call("reset_passphrase_with_recovery",
                 {{"recoveryCode", codes[0]}, {"newPassphrase", kNewPassphrase}}),
            "\"Passphrase reset successfully\"");
  expect_new_form();
  rows::expect_all_under(t, key_of(kNewPassphrase));
  rows::expect_commands_read_every_value(t);
  EXPECT_EQ(call("needs_key_move"), "false");
  EXPECT_EQ(call("check_lock_status"), "false");
  restart();
  call("get_lock_state");
  EXPECT_EQ(call("needs_key_move"), "false");
  rows::expect_commands_read_every_value(t);
}

// A keyring key that is not this data's (an item put there from elsewhere) is refused by the
// stored key check even while nothing encrypted is stored, so the start asks for the
// passphrase rather than write under it.
TEST_F(KeyWrap, AKeyringKeyTheStoredCheckRefusesIsNotUsedEvenWithNothingEncrypted) {
  set_up_passphrase();
  ASSERT_EQ(call("set_app_lock_enabled", {{"enabled", false}}), "null");
  const std::string key = held_key();
  ASSERT_TRUE(save_keyring_item(std::string(64, 'e')));
  restart();
  EXPECT_EQ(call("get_lock_state"),
            R"({"has_passphrase":true,"is_locked":true,"lockout_until":null})");
  EXPECT_EQ(held_key(), "");
  ASSERT_EQ(unlock(kPassphrase)["success"], true);
  EXPECT_EQ(held_key(), key);
  EXPECT_EQ(keyring_item(), key);
}

// The wrap alone opens the key: a damaged check value beside it does not keep the passphrase out
// (it only stops vouching for keyring keys), while a damaged wrap opens for no passphrase.
TEST_F(KeyWrap, OnlyTheWrapDecidesTheUnlock) {
  set_up_passphrase();
  const std::string key = held_key();
  const std::string stored = *setting("wrapped_data_key");
  Json damaged_check = Json::parse(stored);
  damaged_check["key_check"] = "not a check";
  Json damaged_wrap = Json::parse(stored);
  std::string sealed = damaged_wrap["encryption"]["wrapped_key"];
  sealed[10] = sealed[10] == 'A' ? 'B' : 'A';
  damaged_wrap["encryption"]["wrapped_key"] = sealed;
  for (const auto &[row, opens] :
       {std::pair{damaged_check, true}, std::pair{damaged_wrap, false}}) {
    testing::put_setting(t.conn(), "wrapped_data_key", compact(row));
    restart();
    call("get_lock_state");
    EXPECT_EQ(unlock(kPassphrase)["success"], opens) << row.dump();
    EXPECT_EQ(held_key(), opens ? key : "");
  }
}

// A backup the older folder wrote (its wrapped copy of the older key) still imports after the
// move, with its passphrase, and its values read under the new key.
TEST_F(KeyWrap, ABackupWrittenBeforeTheMoveImportsAfterIt) {
  const auto old_key = write_older_folder(true);
  for (const char *table :
       {"beneficiaries", "trustees", "grantors", "representatives", "trust_protectors", "assets"})
    t.exec(std::string("UPDATE ") + table + " SET created_at = 'x', updated_at = 'x'");
  t.exec("UPDATE grantor_versions SET created_at = 'x', name = 'Cy'");
  t.hold_key(old_key); // the older release, unlocked
  encryption::force_unlock(t.session);
  const auto path = (t.dir.path / "before.json").string();
  ASSERT_EQ(call("export_full_backup", {{"outputPath", path}}),
            "\"Backup saved to: " + path + "\"");
  restart();
  call("get_lock_state");
  ASSERT_EQ(unlock(kPassphrase)["success"], true);
  expect_new_form();
  auto asked = call("import_full_backup", {{"backupPath", path}});
  EXPECT_EQ(asked.rfind("ERR: Enter the passphrase", 0), 0u) << asked;
  ASSERT_EQ(call("import_full_backup", {{"backupPath", path}, {"backupPassphrase", kPassphrase}}),
            "\"{\\\"errors\\\":[],\\\"imported\\\":1}\"");
  auto trusts = t.call_json("get_trusts");
  ASSERT_EQ(trusts.size(), 2u);
  for (const auto &trust : trusts) {
    auto read = t.call_json("get_entities", {{"trustId", trust["id"]}});
    EXPECT_EQ(read["beneficiaries"][0]["email"], "beneficiaries.email") << trust.dump();
  }
}

} // namespace
} // namespace vellacorde::lock_test
