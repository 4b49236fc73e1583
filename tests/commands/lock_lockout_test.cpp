// The lock-out as a sequence of steps, and the ways it must not be reset from outside.
#include "commands/lock_fixture.hpp"

namespace vellacorde::lock_test {
namespace {

enum class Step { wrong, right, wait, restart, lock, reload };

struct Case {
  Step step;
  std::int64_t seconds = 0;          // for wait
  const char *reply = nullptr;       // unlock reply, for wrong and right
  std::optional<std::int64_t> until; // stored lockout_until relative to the start, after the step
};

constexpr std::int64_t kStart = 1'700'000'000;

TEST_F(LockTest, LockOutSteps) {
  set_up_passphrase();
  call("lock_app");
  const Case steps[] = {
      {Step::wrong, 0, R"({"success":false,"failed_attempts":1,"lockout_seconds":null})", {}},
      {Step::wrong, 0, R"({"success":false,"failed_attempts":2,"lockout_seconds":null})", {}},
      {Step::wrong, 0, R"({"success":false,"failed_attempts":3,"lockout_seconds":300})", 300},
      // Refused without verifying, even with the right passphrase; nothing is written.
      {Step::right, 0, R"({"success":false,"failed_attempts":3,"lockout_seconds":300})", 300},
      {Step::wait, 100, nullptr, 300},
      {Step::right, 0, R"({"success":false,"failed_attempts":3,"lockout_seconds":200})", 300},
      // Neither a restart, nor reloading the state, nor locking gives fresh attempts.
      {Step::restart, 0, nullptr, 300},
      {Step::reload, 0, nullptr, 300},
      {Step::right, 0, R"({"success":false,"failed_attempts":3,"lockout_seconds":200})", 300},
      {Step::lock, 0, nullptr, 300},
      {Step::right, 0, R"({"success":false,"failed_attempts":3,"lockout_seconds":200})", 300},
      // After the end, counting starts again.
      {Step::wait, 200, nullptr, 300},
      {Step::wrong, 0, R"({"success":false,"failed_attempts":1,"lockout_seconds":null})", {}},
      {Step::wrong, 0, R"({"success":false,"failed_attempts":2,"lockout_seconds":null})", {}},
      // The persisted count counts after a restart.
      {Step::restart, 0, nullptr, {}},
      {Step::reload, 0, nullptr, {}},
      {Step::wrong, 0, R"({"success":false,"failed_attempts":3,"lockout_seconds":300})", 600},
      {Step::wrong, 0, R"({"success":false,"failed_attempts":3,"lockout_seconds":300})", 600},
      {Step::wait, 300, nullptr, 600},
      {Step::right, 0, R"({"success":true,"failed_attempts":0,"lockout_seconds":null})", {}},
      {Step::wrong, 0, R"({"success":false,"failed_attempts":1,"lockout_seconds":null})", {}},
  };
  int index = 0;
  for (const auto &s : steps) {
    SCOPED_TRACE("step " + std::to_string(index++));
    switch (s.step) {
    case Step::wrong:
      EXPECT_EQ(call("unlock_app", {{"passphrase", "not it 1!"}}), s.reply);
      break;
    case Step::right:
      EXPECT_EQ(call("unlock_app", {{"passphrase", kPassphrase}}), s.reply);
      break;
    case Step::wait:
      *now += s.seconds;
      break;
    case Step::restart:
      restart();
      break;
    case Step::lock:
      EXPECT_EQ(call("lock_app"), "null");
      break;
    case Step::reload:
      call("get_lock_state");
      break;
    }
    auto expected =
        s.until ? std::optional<std::string>(std::to_string(kStart + *s.until)) : std::nullopt;
    EXPECT_EQ(setting("lockout_until"), expected);
  }
}

TEST_F(LockTest, LockOutReportingAndItsStoredValues) {
  set_up_passphrase();
  call("lock_app");
  const auto until = std::to_string(*now + 120);
  t.exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('lockout_until', '" + until + "')");
  EXPECT_EQ(call("get_lock_state"),
            R"({"has_passphrase":true,"is_locked":true,"lockout_until":)" + until + "}");
  // A missing count during a lock-out reads as 3.
  EXPECT_EQ(call("unlock_app", {{"passphrase", kPassphrase}}),
            R"({"success":false,"failed_attempts":3,"lockout_seconds":120})");

  // An end far ahead (the clock was moved back) never means more than 300 seconds.
  t.exec("UPDATE settings SET value = '" + std::to_string(*now + 86'400) +
         "' WHERE key = 'lockout_until'");
  EXPECT_EQ(call("unlock_app", {{"passphrase", kPassphrase}}),
            R"({"success":false,"failed_attempts":3,"lockout_seconds":300})");
  EXPECT_EQ(setting("lockout_until"), std::to_string(*now + 300));

  // Text that is no number means no lock-out.
  t.exec("UPDATE settings SET value = 'soon' WHERE key = 'lockout_until'");
  EXPECT_EQ(unlock(kPassphrase)["success"], true);

  // An expired end is cleared by reloading the state.
  t.exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('lockout_until', '" +
         std::to_string(*now) + "'), ('failed_attempts', '5')");
  EXPECT_EQ(call("get_lock_state"),
            R"({"has_passphrase":true,"is_locked":true,"lockout_until":null})");
  EXPECT_EQ(setting("failed_attempts"), std::nullopt);
  EXPECT_EQ(setting("lockout_until"), std::nullopt);
}

// A count or an end that cannot be stored still counts: the attempt gets its answer, and the
// stored count and the one held in memory, whichever is larger, go on from there.
TEST_F(LockTest, AnAttemptThatCannotBeStoredStillCounts) {
  set_up_passphrase();
  call("lock_app");
  t.exec("CREATE TRIGGER no_count BEFORE INSERT ON settings WHEN NEW.key = 'failed_attempts' "
         "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  EXPECT_EQ(call("unlock_app", {{"passphrase", "not it 1!"}}),
            R"({"success":false,"failed_attempts":1,"lockout_seconds":null})");
  EXPECT_EQ(setting("failed_attempts"), std::nullopt);
  t.exec("DROP TRIGGER no_count");
  t.exec("CREATE TRIGGER no_end BEFORE INSERT ON settings WHEN NEW.key = 'lockout_until' "
         "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  t.exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('failed_attempts', '2')");
  EXPECT_EQ(call("unlock_app", {{"passphrase", "not it 1!"}}),
            R"({"success":false,"failed_attempts":3,"lockout_seconds":300})");
  EXPECT_EQ(setting("lockout_until"), std::nullopt);
  EXPECT_EQ(call("unlock_app", {{"passphrase", kPassphrase}}),
            R"({"success":false,"failed_attempts":3,"lockout_seconds":300})");
}

TEST_F(LockTest, PassphraseChangeRespectsTheLockOut) {
  set_up_passphrase();
  const Json wrong = {{"currentPassphrase", "not it 1!"}, {"newPassphrase", kNewPassphrase}};
  EXPECT_EQ(call("change_passphrase", wrong), "ERR: Current passphrase is incorrect");
  EXPECT_EQ(call("change_passphrase", wrong), "ERR: Current passphrase is incorrect");
  EXPECT_EQ(setting("failed_attempts"), "2");
  EXPECT_EQ(security_events("unlock_failed"), 2u);
  EXPECT_EQ(call("change_passphrase", wrong), "ERR: Current passphrase is incorrect");
  EXPECT_EQ(setting("lockout_until"), std::to_string(*now + 300));
  EXPECT_EQ(call("check_lock_status"), "false"); // the session itself stays open

  const std::string refused =
      "ERR: Too many failed attempts. Try again when the lock-out has ended";
  EXPECT_EQ(call("change_passphrase",
                 {{"currentPassphrase", kPassphrase}, {"newPassphrase", kNewPassphrase}}),
            refused);

  *now += 300;
  EXPECT_EQ(call("change_passphrase",
                 {{"currentPassphrase", kPassphrase}, {"newPassphrase", kNewPassphrase}}),
            "\"Passphrase changed successfully\"");
}

TEST_F(LockTest, ARecoveryCodeWorksDuringTheLockOutAndEndsIt) {
  set_up_passphrase();
  auto codes = t.call_json("get_recovery_codes");
  restart(); // the passphrase is forgotten: a new, locked process
  call("get_lock_state");
  for (int i = 0; i < 3; ++i)
    call("unlock_app", {{"passphrase", "not it 1!"}});
  ASSERT_EQ(setting("lockout_until"), std::to_string(*now + 300));

  EXPECT_EQ(call("reset_passphrase_with_recovery",
                 {{"recoveryCode", codes[0]}, {"newPassphrase", kNewPassphrase}}),
            "\"Passphrase reset successfully\"");
  EXPECT_EQ(setting("failed_attempts"), std::nullopt);
  EXPECT_EQ(setting("lockout_until"), std::nullopt);
  EXPECT_EQ(call("get_lock_state"),
            R"({"has_passphrase":true,"is_locked":true,"lockout_until":null})");
  // The unlock that the recovery screen sends next succeeds; counting starts from nothing.
  EXPECT_EQ(call("unlock_app", {{"passphrase", "not it 1!"}}),
            R"({"success":false,"failed_attempts":1,"lockout_seconds":null})");
  EXPECT_EQ(call("unlock_app", {{"passphrase", kNewPassphrase}}),
            R"({"success":true,"failed_attempts":0,"lockout_seconds":null})");

  // A code that is not valid is refused during a lock-out as at any other time.
  for (int i = 0; i < 3; ++i)
    call("unlock_app", {{"passphrase", "not it 1!"}});
  EXPECT_EQ(call("reset_passphrase_with_recovery",
                 {{"recoveryCode", codes[0]}, {"newPassphrase", kPassphrase}}),
            "ERR: Invalid or already used recovery code");
  EXPECT_EQ(setting("lockout_until"), std::to_string(*now + 300));
}

} // namespace
} // namespace vellacorde::lock_test
