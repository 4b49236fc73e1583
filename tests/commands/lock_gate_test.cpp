// The lock gate: which commands run while the app is locked.
#include <set>

#include "commands/lock_fixture.hpp"
#include "lib/dispatcher.hpp"

namespace vellacorde::lock_test {
namespace {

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
  bool locked;
  bool app_lock_enabled;
  bool first_codes_pending;           // this process has just set the first passphrase
  std::set<std::string> also_allowed; // beyond kAlwaysWhileLocked, when locked
};

TEST_F(LockTest, EveryCommandLockedAndUnlocked) {
  const GateCase cases[] = {
      {Setup::fresh, true, true, false, {"set_passphrase"}},
      // Codes never issued is no permission: only the set-up that chose the passphrase may.
      {Setup::passphrase_set, true, true, false, {}},
      {Setup::passphrase_set, true, true, true, {"get_recovery_codes"}},
      {Setup::codes_issued, true, true, false, {}},
      {Setup::codes_issued, false, true, false, {}},
      {Setup::codes_issued, true, false, false, {}}, // app lock off: nothing to hold
  };
  for (const auto &c : cases) {
    fresh_process();
    if (c.first_codes_pending)
      encryption::allow_first_recovery_codes();
    t.exec("DELETE FROM settings");
    t.exec("DELETE FROM recovery_codes");
    if (c.setup != Setup::fresh)
      t.exec("INSERT INTO settings (key, value) VALUES ('passphrase_hash', 'salt:hash')");
    if (c.setup == Setup::codes_issued)
      t.exec("INSERT INTO recovery_codes (hash, consumed) VALUES ('h', 1)");
    if (!c.app_lock_enabled)
      t.exec("INSERT INTO settings (key, value) VALUES ('app_lock_enabled', 'false')");
    encryption::set_lock_state(c.locked);

    for (const auto &spec : lib::command_table()) {
      const std::string name(spec.name);
      const bool allowed = !c.locked || !c.app_lock_enabled || kAlwaysWhileLocked.count(name) ||
                           c.also_allowed.count(name);
      auto gate = lib::check_lock_gate(t.db.get(), spec);
      EXPECT_EQ(gate.has_value(), allowed)
          << name << " setup " << static_cast<int>(c.setup) << " locked " << c.locked;
      if (!gate) {
        EXPECT_EQ(gate.error(), "Application is locked") << name;
      }
    }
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
