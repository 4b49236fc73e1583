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
  std::set<std::string> also_allowed; // beyond kAlwaysWhileLocked, when locked
};

TEST_F(LockTest, EveryCommandLockedAndUnlocked) {
  const GateCase cases[] = {
      {Setup::fresh, true, true, {"set_passphrase", "get_recovery_codes"}},
      {Setup::passphrase_set, true, true, {"get_recovery_codes"}},
      {Setup::codes_issued, true, true, {}},
      {Setup::codes_issued, false, true, {}},
      {Setup::codes_issued, true, false, {}}, // app lock off: nothing to hold
  };
  for (const auto &c : cases) {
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

} // namespace
} // namespace vellacorde::lock_test
