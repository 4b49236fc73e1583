// The lock gate: which commands run while the app is locked.
#include <filesystem>
#include <set>

#include "commands/lock_fixture.hpp"
#include "encryption/protected_rows.hpp"
#include "dispatch/dispatcher.hpp"

namespace vellacorde::lock_test {
namespace {

namespace rows = protected_rows;

// Written out independently of the dispatcher's own table.
const std::set<std::string> kAlwaysWhileLocked = {
    "ping",
    "check_lock_status",
    "has_passphrase",
    "get_lock_state",
    "init_lock_state",
    "unlock_app",
    "lock_app",
    "get_app_lock_enabled",
    "get_inactivity_timeout",
    "set_export_reveal",
    "verify_recovery_code",
    "reset_passphrase_with_recovery",
};

enum class Setup { fresh, passphrase_set, codes_issued };

struct GateCase {
  Setup setup;
  bool flag; // the lock flag
  bool app_lock_enabled;
  bool key_held;                      // a data key is held
  bool first_codes_pending;           // this process has just set the first passphrase
  bool gated;                         // only the commands allowed while locked run
  std::set<std::string> also_allowed; // beyond kAlwaysWhileLocked, when gated
};

TEST_F(LockTest, EveryCommandLockedAndUnlocked) {
  const GateCase cases[] = {
      {Setup::fresh, true, true, false, false, true, {"set_passphrase"}},
      // First run with the app lock off: nothing to hold yet.
      {Setup::fresh, true, false, false, false, false, {}},
      // Codes never issued is no permission: only the set-up that chose the passphrase may.
      {Setup::passphrase_set, true, true, false, false, true, {}},
      {Setup::passphrase_set, true, true, false, true, true, {"get_recovery_codes"}},
      {Setup::codes_issued, true, true, true, false, true, {}},
      {Setup::codes_issued, false, true, true, false, false, {}},
      // App lock off with the key held: the flag (the Lock button) holds nothing.
      {Setup::codes_issued, true, false, true, false, false, {}},
      // No key held: the data would be served as ciphertext, whatever the flag and setting say.
      {Setup::codes_issued, false, false, false, false, true, {}},
      {Setup::codes_issued, true, false, false, false, true, {}},
      {Setup::codes_issued, false, true, false, false, true, {}},
  };
  for (const auto &c : cases) {
    fresh_process();
    if (c.first_codes_pending)
      encryption::allow_first_recovery_codes(t.session);
    if (c.key_held)
      t.hold_key(std::string(64, 'a'));
    t.exec("DELETE FROM settings");
    t.exec("DELETE FROM recovery_codes");
    if (c.setup != Setup::fresh)
      t.exec("INSERT INTO settings (key, value) VALUES ('passphrase_hash', 'salt:hash')");
    if (c.setup == Setup::codes_issued)
      t.exec("INSERT INTO recovery_codes (hash, consumed) VALUES ('h', 1)");
    if (!c.app_lock_enabled)
      t.exec("INSERT INTO settings (key, value) VALUES ('app_lock_enabled', 'false')");
    encryption::set_lock_state(t.session, c.flag);

    for (const auto &command : dispatch::command_table()) {
      const std::string name(command.name);
      const bool allowed = !c.gated || kAlwaysWhileLocked.count(name) || c.also_allowed.count(name);
      auto gate = dispatch::check_lock_gate(t.db.get(), t.session, command);
      EXPECT_EQ(gate.has_value(), allowed)
          << name << " setup " << static_cast<int>(c.setup) << " flag " << c.flag << " app lock "
          << c.app_lock_enabled << " key " << c.key_held;
      if (!gate) {
        EXPECT_EQ(gate.error(), "Application is locked") << name;
      }
    }
  }
}

// With the app lock off, a persisted key that does not open the data, or none at all, leaves
// the data locked: the lock state says so, the gate refuses the data, and the passphrase
// brings the right key back (held and persisted again).
TEST_F(LockTest, AppLockOffWithoutTheRightKeyIsLocked) {
  enum class Persisted { other_key, none };
  for (auto persisted : {Persisted::other_key, Persisted::none}) {
    SCOPED_TRACE(persisted == Persisted::other_key ? "other key" : "no key");
    keyring = encryption::make_memory_credential_store();
    t.db.reset();
    for (const char *suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(t.path() + suffix);
    restart(); // a new database file
    set_up_passphrase();
    const std::string key = held_key();
    rows::seed(t, key);
    ASSERT_EQ(call("set_app_lock_enabled", {{"enabled", false}}), "null");
    keyring = encryption::make_memory_credential_store();
    if (persisted == Persisted::other_key) {
      ASSERT_TRUE(save_keyring_item(std::string(64, 'a')));
    }

    restart();
    EXPECT_EQ(call("get_lock_state"),
              R"({"has_passphrase":true,"is_locked":true,"lockout_until":null})");
    EXPECT_EQ(call("check_lock_status"), "true");
    for (const auto &[command, args] : std::vector<std::pair<std::string, Json>>{
             {"get_trusts", Json::object()},
             {"get_entities", {{"trustId", rows::kTrustId}}},
             {"get_trust_tax_id", {{"trustId", rows::kTrustId}}},
             {"export_unencrypted_backup", {{"outputPath", t.path() + ".out"}}},
         }) {
      EXPECT_EQ(call(command, args), "ERR: Application is locked") << command;
    }
    // init_lock_state answers the same.
    EXPECT_EQ(call("init_lock_state"), "true");
    EXPECT_EQ(call("get_trusts"), "ERR: Application is locked");

    ASSERT_EQ(unlock(kPassphrase)["success"], true);
    EXPECT_EQ(held_key(), key);
    EXPECT_EQ(keyring_item(), key);
    EXPECT_EQ(t.call_json("get_trust_tax_id", {{"trustId", rows::kTrustId}}), rows::kTaxId);
    // The Lock button with the app lock off still holds nothing.
    call("lock_app");
    EXPECT_EQ(t.call_json("get_trusts").size(), 1u);

    restart();
    EXPECT_EQ(call("get_lock_state"),
              R"({"has_passphrase":true,"is_locked":false,"lockout_until":null})");
    EXPECT_EQ(t.call_json("get_trust_tax_id", {{"trustId", rows::kTrustId}}), rows::kTaxId);
  }
}

TEST_F(LockTest, TheGateHoldsThroughTheDispatcher) {
  set_up_passphrase();
  call("lock_app");
  EXPECT_EQ(call("get_trusts"), "ERR: Application is locked");
  EXPECT_EQ(call("set_app_lock_enabled", {{"enabled", false}}), "ERR: Application is locked");
  EXPECT_EQ(call("change_passphrase",
                 {{"currentPassphrase", kPassphrase}, {"newPassphrase", kNewPassphrase}}),
            "ERR: Application is locked");
  // Refused before the arguments are looked at.
  EXPECT_EQ(call("get_trust", Json::object()), "ERR: Application is locked");
  EXPECT_EQ(call("ping"), "\"pong\"");
  EXPECT_EQ(call("no_such_command"), "ERR: Command no_such_command not found");

  ASSERT_EQ(unlock(kPassphrase)["success"], true);
  EXPECT_EQ(call("get_inactivity_timeout"), "5");
  EXPECT_EQ(call("set_app_lock_enabled", {{"enabled", false}}), "null");
  // With the app lock off, the interface's Lock button leaves the app usable.
  call("lock_app");
  EXPECT_EQ(call("set_inactivity_timeout", {{"minutes", 3u}}), "null");
}

TEST_F(LockTest, OnlyTheSetUpThatChoseThePassphraseGetsCodesWhileLocked) {
  const std::string refused = "ERR: Application is locked";
  ASSERT_EQ(call("get_lock_state"),
            R"({"has_passphrase":false,"is_locked":true,"lockout_until":null})");
  EXPECT_EQ(call("get_recovery_codes"), refused); // no passphrase chosen yet
  ASSERT_EQ(call("set_passphrase", {{"passphrase", kPassphrase}}),
            "\"Passphrase set successfully\"");

  // A fetch that fails keeps the permission; the one that succeeds uses it up.
  t.exec("CREATE TRIGGER no_codes BEFORE INSERT ON recovery_codes BEGIN "
         "SELECT RAISE(ABORT, 'disk is full'); END");
  EXPECT_EQ(call("get_recovery_codes"), "ERR: disk is full");
  t.exec("DROP TRIGGER no_codes");
  call("get_lock_state"); // the interface may reload the state in between
  EXPECT_EQ(t.call_json("get_recovery_codes").size(), 8u);
  EXPECT_EQ(call("get_recovery_codes"), refused);

  // A set-up that never fetched its codes loses the permission with the first unlock.
  restart();
  t.exec("DELETE FROM settings");
  ASSERT_EQ(call("set_passphrase", {{"passphrase", kPassphrase}}),
            "\"Passphrase set successfully\"");
  ASSERT_EQ(unlock(kPassphrase)["success"], true);
  call("lock_app");
  EXPECT_EQ(call("get_recovery_codes"), refused);

  // A locked database whose codes were never issued gives none to a caller without the
  // passphrase, in a new process or after a lock.
  t.exec("DELETE FROM recovery_codes");
  restart();
  call("get_lock_state");
  EXPECT_EQ(call("get_recovery_codes"), refused);
  ASSERT_EQ(unlock(kPassphrase)["success"], true);
  EXPECT_EQ(t.call_json("get_recovery_codes").size(), 8u); // unlocked: the settings screen
  call("lock_app");
  EXPECT_EQ(call("get_recovery_codes"), refused);
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM recovery_codes"), 8);
}

} // namespace
} // namespace vellacorde::lock_test
