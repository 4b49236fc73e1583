// The passphrase and lock-state commands and the app-lock settings, through the dispatcher.
#include "commands/lock.hpp"
#include "commands/lock_fixture.hpp"
#include "dispatch/dispatcher.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/protected_rows.hpp"
#include "services/export_reveal.hpp"

namespace vellacorde::lock_test {
namespace {

namespace rows = protected_rows;

TEST_F(LockTest, FirstRunSetsThePassphraseLocksAndUnlocks) {
  EXPECT_EQ(call("has_passphrase"), "false");
  EXPECT_EQ(call("check_lock_status"), "true");
  EXPECT_EQ(call("get_lock_state"),
            R"({"has_passphrase":false,"is_locked":true,"lockout_until":null})");

  EXPECT_EQ(call("set_passphrase", {{"passphrase", "short1!"}}),
            "ERR: Passphrase must be at least 8 characters");
  EXPECT_EQ(setting("wrapped_data_key"), std::nullopt);
  EXPECT_EQ(call("has_passphrase"), "false");

  EXPECT_EQ(call("set_passphrase", {{"passphrase", kPassphrase}}),
            "\"Passphrase set successfully\"");
  // Only the wrapped random key is stored: no verifier of the older form.
  EXPECT_TRUE(encryption::read_stored_wrap(setting("wrapped_data_key").value_or("")));
  EXPECT_EQ(setting("passphrase_hash"), std::nullopt);
  EXPECT_EQ(setting("app_locked"), "true");
  EXPECT_EQ(call("has_passphrase"), "true");
  EXPECT_EQ(call("check_lock_status"), "true");
  // The first set of recovery codes is issued right after, still locked.
  EXPECT_EQ(t.call_json("get_recovery_codes").size(), 8u);

  EXPECT_EQ(call("unlock_app", {{"passphrase", "wrong pass 1"}}),
            R"({"success":false,"failed_attempts":1,"lockout_seconds":null})");
  EXPECT_EQ(call("unlock_app", {{"passphrase", kPassphrase}}),
            R"({"success":true,"failed_attempts":0,"lockout_seconds":null})");
  EXPECT_EQ(call("check_lock_status"), "false");
  EXPECT_EQ(setting("app_locked"), "false");
  EXPECT_EQ(setting("failed_attempts"), std::nullopt);
  EXPECT_EQ(setting("pii_migration_done"), "true");
  EXPECT_EQ(held_key(), key_of(kPassphrase));
  EXPECT_EQ(keyring_item(), key_of(kPassphrase));
  EXPECT_EQ(security_events("unlock_failed"), 1u);
  EXPECT_EQ(security_events("unlock_success"), 1u);
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM audit_logs"), 0);

  // A second set-up would orphan every encrypted value.
  const auto verifier = setting("wrapped_data_key");
  EXPECT_EQ(call("set_passphrase", {{"passphrase", "another pass 3"}}),
            "ERR: A passphrase is already set");
  EXPECT_EQ(setting("wrapped_data_key"), verifier);

  EXPECT_EQ(call("lock_app"), "null");
  EXPECT_EQ(call("check_lock_status"), "true");
  EXPECT_EQ(setting("app_locked"), "true");
  EXPECT_EQ(held_key(), key_of(kPassphrase)); // locking keeps the key
}

// What one session holds (its key, its unlocked flag, its export-reveal choice) opens nothing
// for another session over the same database: a new run starts locked, without a key.
TEST_F(LockTest, ASessionsSecretsAreItsOwn) {
  set_up_passphrase();
  ASSERT_EQ(call("set_export_reveal", {{"reveal", true}}), "null");
  ASSERT_EQ(call("get_trusts"), "[]");

  encryption::Session other;
  auto reply = dispatch::dispatch_or_reject(t.db.get(), other, "get_trusts", Json::object());
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Application is locked");
  EXPECT_FALSE(encryption::held_data_key(other));
  EXPECT_FALSE(services::export_reveal(other));
  EXPECT_EQ(call("get_trusts"), "[]");
  EXPECT_TRUE(services::export_reveal(t.session));
}

TEST_F(LockTest, FirstUnlockEncryptsOlderPlainData) {
  rows::seed(t, "");
  set_up_passphrase();
  rows::expect_all_under(t, key_of(kPassphrase));

  // With the marker written, a later unlock leaves new plain text alone.
  t.exec("UPDATE beneficiaries SET email = 'plain@example.com'");
  call("lock_app");
  ASSERT_EQ(unlock(kPassphrase)["success"], true);
  EXPECT_EQ(rows::stored(t).at("beneficiaries.email"), "plain@example.com");
}

TEST_F(LockTest, AppLockOffOpensTheDataAtTheNextStart) {
  set_up_passphrase();
  const std::string key = held_key();
  EXPECT_EQ(call("set_app_lock_enabled", {{"enabled", false}}), "null");
  EXPECT_EQ(call("get_app_lock_enabled"), "false");

  restart();
  EXPECT_EQ(call("get_lock_state"),
            R"({"has_passphrase":true,"is_locked":false,"lockout_until":null})");
  EXPECT_EQ(held_key(), key);
  EXPECT_EQ(call("check_lock_status"), "false");

  // Disabling while no key is held restores it too. (The gate refuses the command in that
  // state, since the data is locked then; the command itself still restores the key.)
  EXPECT_EQ(call("set_app_lock_enabled", {{"enabled", true}}), "null");
  restart();
  EXPECT_EQ(held_key(), "");
  ASSERT_TRUE(commands::set_app_lock_enabled(t.conn(), t.session, false));
  EXPECT_EQ(held_key(), key);
}

TEST_F(LockTest, StoredFlagsAndTheLoadedState) {
  set_up_passphrase();
  ASSERT_EQ(setting("app_locked"), "false"); // the session ended unlocked

  // A new process stays locked whatever the stored flag says, through either command.
  restart();
  EXPECT_EQ(call("init_lock_state"), "true");
  EXPECT_EQ(call("check_lock_status"), "true");
  EXPECT_EQ(call("has_passphrase"), "true");
  EXPECT_EQ(call("get_lock_state"),
            R"({"has_passphrase":true,"is_locked":true,"lockout_until":null})");

  // In an unlocked session the stored flag decides.
  ASSERT_EQ(unlock(kPassphrase)["success"], true);
  EXPECT_EQ(call("init_lock_state"), "false");
  t.exec("UPDATE settings SET value = 'true' WHERE key = 'app_locked'");
  EXPECT_EQ(call("init_lock_state"), "true");

  // With the app lock off, nothing is locked and the persisted key is restored.
  t.exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('app_lock_enabled', 'false')");
  restart();
  EXPECT_EQ(call("init_lock_state"), "false");
  EXPECT_EQ(held_key(), key_of(kPassphrase));
}

// A verifier that cannot be read is a failure with the database's text, never "no passphrase"
// (which would offer the first-run set-up over data encrypted under the existing one); once the
// cause is gone the same reads find the passphrase.
TEST_F(LockTest, AnUnreadableVerifierFailsTheReadsThatNeedIt) {
  set_up_passphrase();
  restart();
  t.exec("ALTER TABLE settings RENAME TO settings_moved");
  for (const auto &[command, args] : std::vector<std::pair<std::string, Json>>{
           {"get_lock_state", Json::object()},
           {"init_lock_state", Json::object()},
           {"has_passphrase", Json::object()},
           {"set_passphrase", {{"passphrase", kNewPassphrase}}},
           {"unlock_app", {{"passphrase", kPassphrase}}},
           {"get_trusts", Json::object()},
       }) {
    EXPECT_EQ(call(command, args), "ERR: no such table: settings") << command;
  }
  EXPECT_EQ(call("check_lock_status"), "true");
  // A value that is not text is no verifier either, and no absent one.
  t.exec("ALTER TABLE settings_moved RENAME TO settings");
  const auto verifier = setting("wrapped_data_key");
  t.exec("UPDATE settings SET value = X'00' WHERE key = 'wrapped_data_key'");
  EXPECT_EQ(call("get_lock_state").rfind("ERR: ", 0), 0u);
  EXPECT_EQ(call("has_passphrase").rfind("ERR: ", 0), 0u);

  auto put_back = t.conn().prepare("UPDATE settings SET value = ? WHERE key = 'wrapped_data_key'");
  put_back->bind(1, *verifier);
  ASSERT_TRUE(put_back->run());
  EXPECT_EQ(call("get_lock_state"),
            R"({"has_passphrase":true,"is_locked":true,"lockout_until":null})");
  EXPECT_EQ(call("has_passphrase"), "true");
  EXPECT_EQ(unlock(kPassphrase)["success"], true);
}

// In a new process has_passphrase answers from the stored verifier, before any lock-state read.
TEST_F(LockTest, HasPassphraseBeforeTheLockStateIsRead) {
  EXPECT_EQ(call("has_passphrase"), "false");
  set_up_passphrase();
  restart();
  EXPECT_EQ(call("has_passphrase"), "true");
}

TEST_F(LockTest, NoVerifierMeansNothingToRestore) {
  ASSERT_TRUE(save_keyring_item(std::string(64, 'c')));
  t.exec("INSERT INTO settings (key, value) VALUES ('app_lock_enabled', 'false')");
  EXPECT_EQ(call("get_lock_state"),
            R"({"has_passphrase":false,"is_locked":false,"lockout_until":null})");
  EXPECT_EQ(held_key(), "");
}

TEST_F(LockTest, AppLockAndTimeoutSettings) {
  encryption::force_unlock(t.session);
  EXPECT_EQ(call("get_app_lock_enabled"), "true");
  EXPECT_EQ(call("get_inactivity_timeout"), "5");
  struct Stored {
    const char *value;
    const char *timeout;
  };
  for (const auto &s :
       {Stored{"0", "0"}, Stored{"+7", "7"}, Stored{"4294967295", "4294967295"},
        Stored{"4294967296", "5"}, Stored{"-1", "5"}, Stored{"ten", "5"}, Stored{"", "5"}}) {
    t.exec(std::string("INSERT OR REPLACE INTO settings (key, value) VALUES "
                       "('inactivity_timeout', '") +
           s.value + "')");
    EXPECT_EQ(call("get_inactivity_timeout"), s.timeout) << s.value;
  }
  for (const char *flag : {"TRUE", "1", "false", "yes"}) {
    t.exec(std::string("INSERT OR REPLACE INTO settings (key, value) VALUES "
                       "('app_lock_enabled', '") +
           flag + "')");
    EXPECT_EQ(call("get_app_lock_enabled"), "false") << flag;
  }

  EXPECT_EQ(call("set_inactivity_timeout", {{"minutes", 4294967295u}}), "null");
  EXPECT_EQ(call("get_inactivity_timeout"), "4294967295");
  EXPECT_EQ(call("set_inactivity_timeout", {{"minutes", 0u}}), "null");
  EXPECT_EQ(setting("inactivity_timeout"), "0");
  EXPECT_EQ(call("set_inactivity_timeout", {{"minutes", -1}}),
            "ERR: invalid args `minutes` for command `set_inactivity_timeout`: invalid value: "
            "integer `-1`, expected u32");
  EXPECT_EQ(call("set_app_lock_enabled", {{"enabled", true}}), "null");
  EXPECT_EQ(call("get_app_lock_enabled"), "true");
}

TEST_F(LockTest, ARightPassphraseBeforeTheLockStateIsReadIsNeverAFailure) {
  set_up_passphrase();
  restart(); // nothing has read the lock state in this process yet
  EXPECT_EQ(call("unlock_app", {{"passphrase", kPassphrase}}),
            R"({"success":true,"failed_attempts":0,"lockout_seconds":null})");
  EXPECT_EQ(security_events("unlock_failed"), 0u);
  EXPECT_EQ(held_key(), key_of(kPassphrase));

  // The passphrase change checks the current passphrase the same way. (Through the
  // dispatcher the gate refuses it before an unlock or a lock-state read: no key is held.)
  restart();
  auto changed = commands::change_passphrase(t.conn(), t.session, kPassphrase, kNewPassphrase);
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_EQ(setting("failed_attempts"), std::nullopt);
  EXPECT_EQ(security_events("unlock_failed"), 0u);

  // A wrong passphrase in that state still counts.
  restart();
  EXPECT_EQ(call("unlock_app", {{"passphrase", kPassphrase}}),
            R"({"success":false,"failed_attempts":1,"lockout_seconds":null})");
}

TEST_F(LockTest, APersistedKeyThatDoesNotOpenTheDataIsNotUsed) {
  set_up_passphrase();
  const std::string key = held_key();
  rows::seed(t, key);
  EXPECT_EQ(call("set_app_lock_enabled", {{"enabled", false}}), "null");
  // The keyring now holds the key of other data (this file was put back from elsewhere).
  const std::string other(64, 'a');
  ASSERT_TRUE(save_keyring_item(other));

  for (const char *read : {"get_lock_state", "init_lock_state"}) {
    restart();
    if (std::string(read) == "get_lock_state") {
      EXPECT_EQ(call(read), R"({"has_passphrase":true,"is_locked":true,"lockout_until":null})");
    } else {
      EXPECT_EQ(call(read), "true");
    }
    EXPECT_EQ(held_key(), "") << read;
    EXPECT_EQ(call("check_lock_status"), "true") << read;
  }
  // Nothing new is written under the wrong key, nor in the clear.
  EXPECT_EQ(call("create_entity", {{"entityType", "beneficiary"},
                                   {"trustId", rows::kTrustId},
                                   {"name", "Ann"},
                                   {"data", {{"email", "ann@example.org"}}}}),
            "ERR: Application is locked");
  ASSERT_TRUE(commands::set_app_lock_enabled(t.conn(), t.session, false));
  EXPECT_EQ(held_key(), "");
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM beneficiaries"), 1);

  // The passphrase derives the right key, which then replaces the wrong one.
  ASSERT_EQ(unlock(kPassphrase)["success"], true);
  EXPECT_EQ(held_key(), key);
  EXPECT_EQ(keyring_item(), key);
  rows::expect_all_under(t, key);
  restart();
  EXPECT_EQ(call("get_lock_state"),
            R"({"has_passphrase":true,"is_locked":false,"lockout_until":null})");
  EXPECT_EQ(held_key(), key);
}

TEST_F(LockTest, WithNothingEncryptedStoredThePersistedKeyIsTaken) {
  set_up_passphrase();
  const std::string key = held_key();
  EXPECT_EQ(call("set_app_lock_enabled", {{"enabled", false}}), "null");
  rows::seed(t, ""); // plain values only: nothing a key could be wrong for
  t.exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('pii_migration_done', 'true')");
  restart();
  EXPECT_EQ(call("get_lock_state"),
            R"({"has_passphrase":true,"is_locked":false,"lockout_until":null})");
  EXPECT_EQ(held_key(), key);
}

} // namespace
} // namespace vellacorde::lock_test
