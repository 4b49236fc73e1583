// The Secret Service credential store against a real gnome-keyring-daemon. CTest runs these
// through scripts/with-keyring, which starts a private D-Bus session and an unlocked keyring
// and sets VELLACORDE_KEYRING_TEST; elsewhere they are skipped rather than touching the
// user's own keyring.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// What `command` prints.
std::string output_of(const std::string &command) {
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
    out += buffer;
  return out;
}

// What `secret-tool lookup` finds under the item's attributes: an independent reader.
std::string secret_tool_lookup(const std::string &installation) {
  return output_of(fmt::format(
      "secret-tool lookup service {} account db_encryption_key installation {} 2>/dev/null",
      support::kAppIdentifier, installation));
}

using Items = std::vector<std::pair<std::string, std::string>>;
Items sorted(Items items) {
  std::sort(items.begin(), items.end());
  return items;
}

// Every item of the application's as `secret-tool search --all` lists it: installation
// ("" when the item names none) and secret.
Items keyring_items() {
  std::string out = output_of(
      fmt::format("secret-tool search --all --unlock service {} account db_encryption_key 2>&1",
                  support::kAppIdentifier));
  Items items;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("["))
      items.emplace_back();
    else if (!items.empty() && line.starts_with("attribute.installation = "))
      items.back().first = line.substr(25);
    else if (!items.empty() && line.starts_with("secret = "))
      items.back().second = line.substr(9);
  }
  std::sort(items.begin(), items.end());
  return items;
}

// An item as earlier versions wrote it: the service and the account only.
void store_unnamed_item(const std::string &secret) {
  const std::string store = fmt::format("printf %s {} | secret-tool store --label=x service {} "
                                        "account db_encryption_key",
                                        secret, support::kAppIdentifier);
  ASSERT_EQ(std::system(store.c_str()), 0);
}

class Keyring : public ::testing::Test {
protected:
  void SetUp() override {
    if (std::getenv("VELLACORDE_KEYRING_TEST") == nullptr)
      GTEST_SKIP() << "needs the private keyring session of scripts/with-keyring";
    shell::install_secret_credential_store();
    // Each test starts with an empty keyring.
    std::system(fmt::format("secret-tool clear service {} account db_encryption_key 2>/dev/null",
                            support::kAppIdentifier)
                    .c_str());
  }
  void TearDown() override { set_credential_store(make_memory_credential_store()); }
};

TEST_F(Keyring, SaveLoadAndReplaceTheItemOfEachInstallation) {
  // An earlier version's item, written first: the keyring replaces an item whose attributes
  // include those written, so an earlier version's write could take the place of an item
  // naming an installation (never the other way round).
  store_unnamed_item(kKeyB);
  ASSERT_TRUE(credential_store_save("one", kKeyA));
  ASSERT_TRUE(credential_store_save("two", kKeyB));
  EXPECT_EQ(credential_store_load("one").value(), kKeyA);
  EXPECT_EQ(credential_store_load("two").value(), kKeyB);
  EXPECT_EQ(secret_tool_lookup("one"), kKeyA);
  ASSERT_TRUE(credential_store_save("one", kKeyB));
  EXPECT_EQ(credential_store_load("one").value(), kKeyB);
  EXPECT_EQ(secret_tool_lookup("one"), kKeyB);
  EXPECT_EQ(credential_store_load("three").value(), std::nullopt);

  // The earlier version's item is listed, and only it is removed by its secret.
  EXPECT_EQ(keyring_items(), (Items{{"", kKeyB}, {"one", kKeyB}, {"two", kKeyB}}));
  auto listed = credential_store_list();
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->size(), 3u);
  ASSERT_TRUE(credential_store_remove_unnamed(kKeyA));
  EXPECT_EQ(keyring_items().size(), 3u) << "another secret: kept";
  ASSERT_TRUE(credential_store_remove_unnamed(kKeyB));
  EXPECT_EQ(keyring_items(), (Items{{"one", kKeyB}, {"two", kKeyB}}));
}

// One data folder on this desktop, driven through the commands as its window would.
struct Installation {
  testing::TestDb t{testing::StartsWith::no_key};
  std::string passphrase;
  std::string trust_id;
  std::vector<std::string> codes;

  // First start: a passphrase, a protected value stored under its key, recovery codes, and
  // the app lock switched off.
  void first_start(const std::string &pass) {
    passphrase = pass;
    ASSERT_EQ(t.call("get_lock_state"),
              R"({"has_passphrase":false,"is_locked":true,"lockout_until":null})");
    ASSERT_EQ(t.call("set_passphrase", {{"passphrase", pass}}), "\"Passphrase set successfully\"");
    codes = t.call_json("get_recovery_codes").get<std::vector<std::string>>();
    ASSERT_EQ(t.call_json("unlock_app", {{"passphrase", pass}})["success"], true);
    trust_id = t.call_json("create_trust", {{"name", "T"}, {"trustType", "living"}})["id"];
    ASSERT_EQ(t.call("create_entity", {{"trustId", trust_id},
                                       {"entityType", "beneficiary"},
                                       {"name", "Ada"},
                                       {"data", {{"email", "ada@example.com"}}}})
                  .rfind("ERR", 0),
              std::string::npos);
    ASSERT_EQ(t.call("set_app_lock_enabled", {{"enabled", false}}), "null");
  }
  void new_process() {
    t.reopen();
    t.restart_session(true);
  }
  std::string id() { return ensure_installation_id(t.conn()).value(); }
  std::string key() { return held_data_key(t.session)->to_hex(); }
  std::string email() {
    return t.call_json("get_entities", {{"trustId", trust_id}})["beneficiaries"][0]["email"];
  }
  bool opens_unlocked() {
    return t.call_json("get_lock_state")["is_locked"] == false && email() == "ada@example.com";
  }
  // As a database of an earlier version: no installation id, its key in one unnamed item.
  void forget_installation() { t.exec("DELETE FROM settings WHERE key = 'installation_id'"); }
};

// A second data folder (another XDG_DATA_HOME) on the same keyring used to replace the first
// one's key: the first then opened on the lock screen with its app lock off, and its
// "Forgot passphrase?" could not re-encrypt its data.
TEST_F(Keyring, TwoDataFoldersKeepTheirOwnKeys) {
  Installation a, b;
  shell::install_secret_credential_store(); // each test database installs a memory store
  a.first_start("first pass 1");
  const std::string key_a = a.key();
  b.first_start("second pass 2");
  const std::string key_b = b.key();
  ASSERT_NE(key_a, key_b);
  EXPECT_EQ(secret_tool_lookup(a.id()), key_a);
  EXPECT_EQ(secret_tool_lookup(b.id()), key_b);

  a.new_process();
  EXPECT_TRUE(a.opens_unlocked());
  EXPECT_EQ(a.key(), key_a);

  // The first forgets its passphrase: the recovery code re-encrypts its data.
  a.new_process();
  a.t.call("get_lock_state");
  EXPECT_EQ(a.t.call("reset_passphrase_with_recovery",
                     {{"recoveryCode", a.codes[0]}, {"newPassphrase", "third pass 3"}}),
            "\"Passphrase reset successfully\"");
  EXPECT_EQ(a.email(), "ada@example.com");
  a.new_process();
  EXPECT_TRUE(a.opens_unlocked());

  // The second is untouched by all of it.
  b.new_process();
  EXPECT_TRUE(b.opens_unlocked());
  EXPECT_EQ(b.key(), key_b);
  EXPECT_EQ(keyring_items().size(), 2u);
}

// After the update: the one item of the earlier version is read, kept under this
// installation's item, and removed, since its key opens this installation's data.
TEST_F(Keyring, AnEarlierVersionsItemIsReadAndKeptUnderThisInstallation) {
  Installation a;
  shell::install_secret_credential_store();
  a.first_start("first pass 1");
  const std::string key_a = a.key();
  std::system(
      fmt::format("secret-tool clear service {} account db_encryption_key", support::kAppIdentifier)
          .c_str());
  store_unnamed_item(key_a);
  a.forget_installation();

  a.new_process();
  EXPECT_TRUE(a.opens_unlocked());
  EXPECT_EQ(keyring_items(), (Items{{a.id(), key_a}}));
  a.new_process();
  EXPECT_TRUE(a.opens_unlocked());
}

// Two installations of the earlier version shared one item, holding the key of whichever
// wrote last. It is not the other's to take or to remove.
TEST_F(Keyring, TwoEarlierInstallationsSharingOneItem) {
  Installation a, b;
  shell::install_secret_credential_store();
  a.first_start("first pass 1");
  const std::string key_a = a.key();
  b.first_start("second pass 2");
  const std::string key_b = b.key();
  std::system(
      fmt::format("secret-tool clear service {} account db_encryption_key", support::kAppIdentifier)
          .c_str());
  store_unnamed_item(key_b);
  a.forget_installation();
  b.forget_installation();

  a.new_process();
  EXPECT_EQ(a.t.call_json("get_lock_state")["is_locked"], true) << "the item is not its key";
  EXPECT_EQ(keyring_items(), (Items{{"", key_b}})) << "and stays for the one it belongs to";
  ASSERT_EQ(a.t.call_json("unlock_app", {{"passphrase", a.passphrase}})["success"], true);
  EXPECT_EQ(keyring_items(), sorted({{"", key_b}, {a.id(), key_a}}));

  b.new_process();
  EXPECT_TRUE(b.opens_unlocked());
  EXPECT_EQ(keyring_items(), sorted({{a.id(), key_a}, {b.id(), key_b}}));
  a.new_process();
  EXPECT_TRUE(a.opens_unlocked());
}

} // namespace
} // namespace vellacorde::encryption
