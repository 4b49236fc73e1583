// The Secret Service credential store against a real gnome-keyring-daemon. CTest runs these
// through scripts/with-keyring, which starts a private D-Bus session and an unlocked keyring
// and sets VELLACORDE_KEYRING_TEST; elsewhere they are skipped rather than touching the
// user's own keyring.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "commands/lock.hpp"
#include "encryption/credential_store.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/persisted_key.hpp"
#include "shell/credential_store.hpp"
#include "support/app_identity.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde::encryption {
namespace {

constexpr const char *kKeyA = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr const char *kKeyB = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";

// What `secret-tool lookup` finds under the item's attributes: an independent reader.
std::string secret_tool_lookup() {
  std::string command =
      fmt::format("secret-tool lookup service {} account db_encryption_key 2>/dev/null",
                  support::kAppIdentifier);
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
    out += buffer;
  return out;
}

class Keyring : public ::testing::Test {
protected:
  void SetUp() override {
    if (std::getenv("VELLACORDE_KEYRING_TEST") == nullptr)
      GTEST_SKIP() << "needs the private keyring session of scripts/with-keyring";
    shell::install_secret_credential_store();
  }
  void TearDown() override { set_credential_store(make_memory_credential_store()); }
};

TEST_F(Keyring, SaveLoadAndReplaceTheItem) {
  ASSERT_TRUE(credential_store_save(kKeyA));
  EXPECT_EQ(credential_store_load().value(), kKeyA);
  EXPECT_EQ(secret_tool_lookup(), kKeyA);
  ASSERT_TRUE(credential_store_save(kKeyB));
  EXPECT_EQ(credential_store_load().value(), kKeyB);
  EXPECT_EQ(secret_tool_lookup(), kKeyB);
}

TEST_F(Keyring, AnItemWrittenByAnotherToolOpensTheDataAfterARestart) {
  testing::TestDb t;
  t.restart_session(true);
  shell::install_secret_credential_store();
  ASSERT_TRUE(credential_store_save(kKeyA));
  // An item written by another tool under the same attributes is found too.
  const std::string store = fmt::format("printf %s {} | secret-tool store --label=x service {} "
                                        "account db_encryption_key",
                                        kKeyB, support::kAppIdentifier);
  ASSERT_EQ(std::system(store.c_str()), 0);
  EXPECT_EQ(load_persisted_db_key(t.conn()), kKeyB);

  // With the app lock off, a new process opens the data with the key from the keyring.
  t.exec("INSERT INTO settings (key, value) VALUES ('passphrase_hash', 'salt:hash'), "
         "('app_lock_enabled', 'false')");
  t.restart_session(true);
  shell::install_secret_credential_store();
  auto state = commands::get_lock_state(t.conn(), t.session);
  ASSERT_TRUE(state);
  EXPECT_FALSE(state->is_locked);
  EXPECT_EQ(held_data_key(t.session)->to_hex(), kKeyB);
}

} // namespace
} // namespace vellacorde::encryption
