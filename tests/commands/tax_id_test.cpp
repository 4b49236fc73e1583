// A trust's tax id inside trust_settings, protected while a data key is held.
#include "encryption/field_encryption.hpp"
#include "records_fixture.hpp"

namespace vellacorde::records_test {
namespace {

using TaxId = RecordsTest;

TEST_F(TaxId, SetGetClearWithAHeldKey) {
  hold_key();
  // Must come before the trust is created. With every clock reading a second later than the last,
  // any later write to updated_at would differ from the stamp taken below; a fixed clock would
  // hide it.
  ticking_clock();
  auto id = trust();
  auto stamp = raw("SELECT updated_at FROM trusts WHERE id = ?1", id);
  EXPECT_EQ(t.call("get_trust_tax_id", {{"trustId", id}}), "null");

  EXPECT_EQ(t.call("set_trust_tax_id", {{"trustId", id}, {"taxId", "12-3456789"}}), "null");
  // The reply is JSON text, so the tax id arrives with its quotes and an absent one is the word
  // null.
  EXPECT_EQ(t.call("get_trust_tax_id", {{"trustId", id}}), "\"12-3456789\"");
  auto settings =
      Json::parse(raw("SELECT trust_settings FROM trusts WHERE id = ?1", id).get<std::string>());
  auto stored = settings["tax_id"].get<std::string>();
  EXPECT_NE(stored, "12-3456789");
  EXPECT_TRUE(encryption::is_encrypted_data(stored));
  std::string text = raw("SELECT trust_settings FROM trusts WHERE id = ?1", id);
  // Only the tax_id value is encrypted; the settings around it stay readable JSON, and the member
  // already there is kept. The stored value can be spliced in as it is because it holds nothing
  // that JSON escapes.
  EXPECT_EQ(text, R"({"auto_regenerate":true,"tax_id":")" + stored + "\"}");
  // The trust's place in the list does not move.
  EXPECT_EQ(raw("SELECT updated_at FROM trusts WHERE id = ?1", id), stamp);

  // The same text again gets a fresh nonce.
  t.call("set_trust_tax_id", {{"trustId", id}, {"taxId", "12-3456789"}});
  std::string again = Json::parse(
      raw("SELECT trust_settings FROM trusts WHERE id = ?1", id).get<std::string>())["tax_id"];
  EXPECT_NE(again, stored);

  // Clearing removes the member altogether instead of leaving a null behind.
  EXPECT_EQ(t.call("clear_trust_tax_id", {{"trustId", id}}), "null");
  EXPECT_EQ(raw("SELECT trust_settings FROM trusts WHERE id = ?1", id),
            R"({"auto_regenerate":true})");
  EXPECT_EQ(t.call("get_trust_tax_id", {{"trustId", id}}), "null");

  // Entries come newest first: the clear is at 0 and the second set at 1. The details name the
  // action without repeating the tax id.
  auto logs = t.call_json("get_audit_logs", {{"trustId", id}, {"limit", 3u}});
  EXPECT_EQ(logs[0]["details"], "Cleared tax ID");
  EXPECT_EQ(logs[1]["details"], "Updated tax ID");
  EXPECT_EQ(logs[1]["action"], "update");
  EXPECT_EQ(logs[1]["entity_type"], "trust");
  EXPECT_EQ(logs[1]["entity_id"], id);
}

TEST_F(TaxId, WithoutAKeyBeforeAnyPassphrase) {
  // Drops the key the fixture starts with. No passphrase was ever set in this database, which is
  // why the command accepts the value and stores it plain.
  without_key();
  auto id = trust();
  t.call("set_trust_tax_id", {{"trustId", id}, {"taxId", "98-7654321"}});
  EXPECT_EQ(raw("SELECT trust_settings FROM trusts WHERE id = ?1", id),
            R"({"auto_regenerate":true,"tax_id":"98-7654321"})");
  EXPECT_EQ(t.call("get_trust_tax_id", {{"trustId", id}}), "\"98-7654321\"");

  // A protected value that no held key opens comes back as stored.
  auto sealed = *testing::encrypt_with_key_hex(kTestKey, "11-1111111");
  // Written directly with SQL because the command, holding no key, could not produce a sealed
  // value itself.
  t.exec("UPDATE trusts SET trust_settings = '{\"tax_id\":\"" + sealed + "\"}' WHERE id = '" + id +
         "'");
  EXPECT_EQ(t.call("get_trust_tax_id", {{"trustId", id}}), "\"" + sealed + "\"");
}

TEST_F(TaxId, SettingsOfOtherShapes) {
  auto id = trust();
  struct Case {
    const char *label;
    const char *settings; // nullptr: NULL
    const char *read;
    const char *after_set;
    const char *after_clear;
  };
  // Settings that are not a JSON object read as having no tax id, and a set or clear replaces them
  // with a fresh object. In a real object the other members survive but come out in sorted order,
  // so "z" moves from first to last. A numeric tax id reads as null, yet clearing still removes
  // it.
  const Case cases[] = {
      {"null settings", nullptr, "null", R"({"tax_id":"X"})", "{}"},
      {"not JSON", "{oops", "null", R"({"tax_id":"X"})", "{}"},
      {"an array", "[1]", "null", R"({"tax_id":"X"})", "{}"},
      {"a numeric tax id", R"({"tax_id":7,"b":1})", "null", R"({"b":1,"tax_id":"X"})",
       R"({"b":1})"},
      {"other members kept", R"({"z":[1,2],"title_format":"t","tax_id":"old"})", "\"old\"",
       R"({"tax_id":"X","title_format":"t","z":[1,2]})", R"({"title_format":"t","z":[1,2]})"},
  };
  for (const auto &c : cases) {
    auto put = [&](const char *settings) {
      auto s = t.conn().prepare("UPDATE trusts SET trust_settings = ?1 WHERE id = ?2");
      // An empty optional binds SQL NULL, which the first case needs.
      s->bind(1, settings ? std::optional<std::string>(settings) : std::nullopt);
      s->bind(2, id);
      ASSERT_TRUE(s->run());
    };
    put(c.settings);
    EXPECT_EQ(t.call("get_trust_tax_id", {{"trustId", id}}), c.read) << c.label;
    t.call("set_trust_tax_id", {{"trustId", id}, {"taxId", "X"}});
    // The tax id is stored encrypted; the rest of the text is as expected around it.
    const std::string after = raw("SELECT trust_settings FROM trusts WHERE id = ?1", id);
    // With the last argument false, a parse failure gives a discarded value instead of throwing.
    // The stored value then becomes null, and the check below fails with the case's label.
    const Json settings = Json::parse(after, nullptr, false);
    const Json stored = settings.is_object() ? settings.value("tax_id", Json()) : Json();
    EXPECT_EQ(opened(stored), "X") << c.label;
    std::string expected = c.after_set;
    // The ciphertext differs on every run, so the three characters "X" in the expected text,
    // quotes included, are swapped for the value actually stored. The rest is still compared
    // exactly.
    expected.replace(expected.find(R"("X")"), 3, stored.dump());
    EXPECT_EQ(after, expected) << c.label;
    // The set above overwrote the settings, so they are put back to let the clear start from the
    // same shape.
    put(c.settings);
    t.call("clear_trust_tax_id", {{"trustId", id}});
    EXPECT_EQ(raw("SELECT trust_settings FROM trusts WHERE id = ?1", id), c.after_clear) << c.label;
  }
}

TEST_F(TaxId, UnknownTrust) {
  for (const char *command : {"get_trust_tax_id", "clear_trust_tax_id"})
    EXPECT_EQ(t.call(command, {{"trustId", "none"}}), "ERR: Query returned no rows");
  EXPECT_EQ(t.call("set_trust_tax_id", {{"trustId", "none"}, {"taxId", "1"}}),
            "ERR: Query returned no rows");
  // No trust was created in this fresh database, so any audit row would have come from a command
  // that failed.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 0);
}

} // namespace
} // namespace vellacorde::records_test
