#pragma once
// Lock and recovery command tests: a database per test, a pinned clock, an in-memory keyring
// that survives simulated restarts, and helpers to set up a passphrase.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "encryption/credential_store.hpp"
#include "encryption/data_key_wrap.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/persisted_key.hpp"
#include "encryption/security_log.hpp"
#include "support/json.hpp"
#include "support/time.hpp"
#include "support_files/older_form.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde::lock_test {

inline constexpr const char *kPassphrase = "first pass 1";
inline constexpr const char *kNewPassphrase = "second pass 2";

class LockTest : public ::testing::Test {
protected:
  testing::TestDb t;
  encryption::CredentialStore keyring = encryption::make_memory_credential_store();
  std::shared_ptr<std::int64_t> now = std::make_shared<std::int64_t>(1'700'000'000);

  void SetUp() override {
    auto clock = now;
    timeutil::set_clock_for_tests(
        [clock] { return timeutil::Clock::time_point(std::chrono::seconds(*clock)); });
    fresh_process();
  }
  void TearDown() override { timeutil::set_clock_for_tests({}); }

  // The in-memory state of a new process; the keyring keeps its item.
  void fresh_process() {
    t.restart_session(true);
    encryption::set_credential_store(keyring);
  }
  // A new process on the same database file.
  void restart() {
    t.db.reset();
    auto opened = db::Database::open(t.path());
    ASSERT_TRUE(opened) << opened.error();
    t.db = std::move(*opened);
    fresh_process();
  }

  std::string call(const std::string &command, const Json &args = Json::object()) {
    return t.call(command, args);
  }
  Json unlock(const std::string &passphrase) {
    return t.call_json("unlock_app", {{"passphrase", passphrase}});
  }
  // First start: the passphrase set, then unlocked with it.
  void set_up_passphrase(const std::string &passphrase = kPassphrase) {
    ASSERT_EQ(call("get_lock_state"),
              R"({"has_passphrase":false,"is_locked":true,"lockout_until":null})");
    ASSERT_EQ(call("set_passphrase", {{"passphrase", passphrase}}),
              "\"Passphrase set successfully\"");
    ASSERT_EQ(unlock(passphrase)["success"], true);
  }

  // A trust with a beneficiary whose e-mail is a protected value, made through the record
  // commands; its id in `trust_id`.
  void add_trust_with_email(const std::string &trust_name, Json &trust_id) {
    auto trust = t.call_json("create_trust", {{"name", trust_name}, {"trustType", "living"}});
    ASSERT_TRUE(trust.contains("id")) << trust.dump();
    trust_id = trust["id"];
    ASSERT_EQ(call("create_entity", {{"trustId", trust_id},
                                     {"entityType", "beneficiary"},
                                     {"name", "Ada"},
                                     {"data", {{"email", "ada@example.com"}}}})
                  .rfind("ERR", 0),
              std::string::npos);
  }
  // The e-mail of add_trust_with_email reads back in plain text.
  void expect_email_reads_back(const Json &trust_id) {
    auto read = t.call_json("get_entities", {{"trustId", trust_id}});
    EXPECT_EQ(read["beneficiaries"][0]["email"], "ada@example.com") << read.dump();
  }

  std::optional<std::string> setting(const std::string &key) {
    return testing::stored_setting(t.conn(), key);
  }
  // This installation's id, as the keyring item names it.
  std::string installation() { return encryption::ensure_installation_id(t.conn()).value(); }
  std::optional<std::string> keyring_item() { return *keyring.load(installation()); }
  Status save_keyring_item(std::string_view secret) {
    return keyring.save(installation(), secret, "an item the test wrote");
  }
  std::string held_key() {
    auto key = encryption::held_data_key(t.session);
    return key ? key->to_hex() : std::string();
  }
  // The data key the stored passphrase check gives for `passphrase` (the wrapped key, or the
  // older form's derived one).
  std::string key_of(const std::string &passphrase) {
    auto check = setting("wrapped_data_key");
    if (!check)
      check = setting("passphrase_hash");
    auto key = check ? encryption::key_of_passphrase(*check, passphrase) : std::nullopt;
    return key ? key->to_hex() : std::string();
  }
  std::size_t security_events(const std::string &action) {
    std::size_t count = 0;
    auto events = encryption::list_security_events(t.conn(), 1000);
    for (const auto &event : *events)
      count += event.action == action ? 1 : 0;
    return count;
  }
};

} // namespace vellacorde::lock_test
