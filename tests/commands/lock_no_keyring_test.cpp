// A desktop without a keyring service: the copy of the data key kept for the runs with the app
// lock off cannot be written. Under scripts/without-keyring (a session bus that has no Secret
// Service) the real store is used; elsewhere a store that fails the same way stands in.
#include <cstdlib>

#include "commands/lock_fixture.hpp"
#include "shell/credential_store.hpp"

namespace vellacorde::lock_test {
namespace {

constexpr const char *kNoService =
    "The name org.freedesktop.secrets was not provided by any .service files";

class NoKeyring : public LockTest {
protected:
  void SetUp() override {
    LockTest::SetUp();
    without_keyring();
  }
  static void without_keyring() {
    if (std::getenv("VELLACORDE_NO_KEYRING_TEST") != nullptr) {
      shell::install_secret_credential_store();
      return;
    }
    encryption::set_credential_store(encryption::CredentialStore{
        [](std::string_view) -> Result<std::optional<std::string>> { return fail(kNoService); },
        [](std::string_view, std::string_view, std::string_view) -> Status {
          return fail(kNoService);
        },
        []() -> Result<std::vector<encryption::CredentialItem>> { return fail(kNoService); },
        {}});
  }
  // A new process on the same file, on the same desktop.
  void restart_without_keyring() {
    restart();
    without_keyring();
  }
};

TEST_F(NoKeyring, TheRightPassphraseUnlocksEveryTime) {
  set_up_passphrase();
  EXPECT_EQ(call("check_lock_status"), "false");
  EXPECT_EQ(setting("app_locked"), "false");
  EXPECT_EQ(held_key(), key_of(kPassphrase));
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    restart_without_keyring();
    EXPECT_EQ(call("get_lock_state"),
              R"({"has_passphrase":true,"is_locked":true,"lockout_until":null})");
    EXPECT_EQ(call("unlock_app", {{"passphrase", kPassphrase}}),
              R"({"success":true,"failed_attempts":0,"lockout_seconds":null})");
    EXPECT_EQ(call("check_lock_status"), "false");
    // The data opens: a protected value is written and read back.
    Json trust_id;
    ASSERT_NO_FATAL_FAILURE(add_trust_with_email("Keyring Trust", trust_id));
    expect_email_reads_back(trust_id);
  }
  // A wrong passphrase is still a failed attempt, not an error.
  EXPECT_EQ(call("unlock_app", {{"passphrase", "not it 1!"}}),
            R"({"success":false,"failed_attempts":1,"lockout_seconds":null})");
}

TEST_F(NoKeyring, TheAppLockCannotBeSwitchedOffAndStaysOn) {
  set_up_passphrase();
  EXPECT_EQ(call("set_app_lock_enabled", {{"enabled", false}}),
            "ERR: The app lock can't be switched off: no keyring is available to keep the key");
  EXPECT_EQ(call("get_app_lock_enabled"), "true");
  EXPECT_EQ(setting("app_lock_enabled"), std::nullopt);
  // Switching it on needs no keyring.
  EXPECT_EQ(call("set_app_lock_enabled", {{"enabled", true}}), "null");
  EXPECT_EQ(call("get_app_lock_enabled"), "true");

  // Once a keyring is there, the key goes into it and the lock goes off.
  encryption::set_credential_store(keyring);
  EXPECT_EQ(call("set_app_lock_enabled", {{"enabled", false}}), "null");
  EXPECT_EQ(call("get_app_lock_enabled"), "false");
  EXPECT_EQ(keyring_item(), key_of(kPassphrase));
}

TEST_F(NoKeyring, AStartWithTheAppLockOffShowsTheLockScreenAndThePassphraseOpensIt) {
  encryption::set_credential_store(keyring);
  set_up_passphrase();
  ASSERT_EQ(call("set_app_lock_enabled", {{"enabled", false}}), "null");
  restart_without_keyring();
  EXPECT_EQ(call("get_lock_state"),
            R"({"has_passphrase":true,"is_locked":true,"lockout_until":null})");
  EXPECT_EQ(call("unlock_app", {{"passphrase", kPassphrase}}),
            R"({"success":true,"failed_attempts":0,"lockout_seconds":null})");
  EXPECT_EQ(held_key(), key_of(kPassphrase));
}

// With the lock on the passphrase opens the data, so the change needs no keyring; with it off
// the keyring's copy is what opens the app, and a change it cannot keep is refused whole.
TEST_F(NoKeyring, APassphraseChangeNeedsTheKeyringOnlyWithTheAppLockOff) {
  const Json change = {{"currentPassphrase", kPassphrase}, {"newPassphrase", kNewPassphrase}};
  set_up_passphrase();
  EXPECT_EQ(call("change_passphrase", change), "\"Passphrase changed successfully\"");
  EXPECT_EQ(held_key(), key_of(kNewPassphrase));
  restart_without_keyring();
  call("get_lock_state");
  EXPECT_EQ(unlock(kPassphrase)["success"], false);
  EXPECT_EQ(unlock(kNewPassphrase)["success"], true);

  encryption::set_credential_store(keyring);
  ASSERT_EQ(call("set_app_lock_enabled", {{"enabled", false}}), "null");
  without_keyring();
  const Json back = {{"currentPassphrase", kNewPassphrase}, {"newPassphrase", kPassphrase}};
  EXPECT_EQ(call("change_passphrase", back).rfind("ERR: ", 0), 0u);
  EXPECT_EQ(held_key(), key_of(kNewPassphrase));
  EXPECT_EQ(keyring_item(), key_of(kNewPassphrase));
}

} // namespace
} // namespace vellacorde::lock_test
