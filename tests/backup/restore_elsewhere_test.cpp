// A full backup restores everything on another installation: another salt, another
// passphrase, or the same installation after a passphrase change. Protected values, tax ids,
// amendments with their clauses and signatures and the grantors' versions all read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "backup/backup_fixture.hpp"
#include "dispatch/dispatcher.hpp"
#include "encryption/field_encryption.hpp"
#include "support/json.hpp"

namespace vellacorde::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char *kFirst = "Oak-tree-branch-7";
constexpr const char *kSecond = "River-stone-path-9";
constexpr const char *kAsk = "Enter the passphrase that was in use when this backup was made";
constexpr const char *kWrong = "This is not the passphrase that was in use when this backup was "
                               "made; nothing was imported";

void set_up(TestDb &t, const std::string &passphrase) {
  ASSERT_EQ(t.call("set_passphrase", {{"passphrase", passphrase}}),
            "\"Passphrase set successfully\"");
  ASSERT_EQ(t.call_json("unlock_app", {{"passphrase", passphrase}})["success"], true);
}

// A trust with a record of every kind holding protected values, a tax id, a grantor with two
// versions and an amendment with an included and an excluded clause and a signature.
std::string fill(TestDb &t) {
  const std::string id = t.call_json("create_trust", {{"name", "Lee Trust"},
                                                      {"trustType", "living"},
                                                      {"state", "TX"},
                                                      {"effectiveDate", "2025-02-02"}})["id"];
  auto create = [&](const std::string &type, const std::string &name, const Json &data) {
    return add_record(t, id, type, name, data);
  };
  const std::string ben = create("beneficiary", "Kim Lee",
                                 {{"email", "kim@example.com"},
                                  {"date_of_birth", "2000-01-01"},
                                  {"phone", "555-0100"},
                                  {"percentage", 50}});
  create("trustee", "Lead", {{"role", "primary"}, {"phone", "555-0101"}, {"compensation", "2%"}});
  const std::string grantor =
      create("grantor", "Pat Lee", {{"address", "1 Main St"}, {"zip", "75001"}});
  EXPECT_EQ(t.call("update_entity", {{"entityType", "grantor"},
                                     {"id", grantor},
                                     {"trustId", id},
                                     {"data", {{"name", "Pat Lee"}, {"address", "2 Elm St"}}}}),
            "\"" + grantor + "\"");
  create("representative", "Dee", {{"authority", "full"}, {"email", "dee@example.com"}});
  create("trust_protector", "Pro", {{"city", "Austin"}});
  create("asset", "Account",
         {{"type", "bank_account"}, {"account_number", "12345678"}, {"allocated_to", ben}});
  EXPECT_EQ(t.call("set_trust_tax_id", {{"trustId", id}, {"taxId", "12-3456789"}}), "null");

  const std::string amendment = t.call_json("create_amendment", {{"trustId", id},
                                                                 {"name", "First Amendment"},
                                                                 {"description", "Adds a clause"},
                                                                 {"effectiveDate", nullptr}})["id"];
  for (const auto &[text, included] :
       {std::pair{"The trustee may lend.", true}, std::pair{"The trustee may borrow.", false}}) {
    t.call_json("add_amendment_clause", {{"amendmentId", amendment},
                                         {"clauseId", ""},
                                         {"action", "add"},
                                         {"originalText", nullptr},
                                         {"newText", text},
                                         {"isIncludedInTerms", included}});
  }
  t.call_json("add_amendment_signature", {{"amendmentId", amendment},
                                          {"signerName", "Pat Lee"},
                                          {"signerType", "grantor"},
                                          {"signedDate", "2025-03-01"},
                                          {"notes", nullptr}});
  EXPECT_EQ(t.call("update_amendment_status", {{"amendmentId", amendment}, {"status", "signed"}}),
            "null");
  return id;
}

// Everything the user reads of a trust, with the ids and record times taken out.
Json readable(TestDb &t, const std::string &trust_id) {
  Json out = t.call_json("get_entities", {{"trustId", trust_id}});
  auto strip = [](Json &record) {
    for (const char *key : {"id", "trust_id", "grantor_id", "amendment_id", "created_at",
                            "updated_at", "allocated_to", "successor_for"})
      record.erase(key);
  };
  strip(out["trust"]);
  // Its tax id is encrypted afresh under each key: compared in plain text below.
  out["trust"].erase("trust_settings");
  for (auto &[list, value] : out.items()) {
    if (list != "trust")
      for (auto &record : value)
        strip(record);
  }
  out["tax_id"] = t.call_json("get_trust_tax_id", {{"trustId", trust_id}});
  const Json grantor = t.call_json("get_entities", {{"trustId", trust_id}})["grantors"][0]["id"];
  Json versions =
      t.call_json("get_grantor_versions", {{"grantorId", grantor}, {"entityType", "grantor"}});
  for (auto &version : versions)
    strip(version);
  out["grantor_versions"] = versions;
  const Json amendments =
      Json::parse(t.call_json("get_amendments", {{"trustId", trust_id}}).get<std::string>());
  out["amendments"] = Json::array();
  for (const auto &amendment : amendments) {
    Json detail = Json::parse(
        t.call_json("get_amendment_detail", {{"amendmentId", amendment["id"]}}).get<std::string>());
    strip(detail["amendment"]);
    for (auto &clause : detail["clauses"])
      strip(clause);
    for (auto &signature : detail["signatures"])
      strip(signature);
    out["amendments"].push_back(detail);
  }
  Json in_terms = Json::parse(
      t.call_json("get_amendment_clauses_for_terms", {{"trustId", trust_id}}).get<std::string>());
  for (auto &clause : in_terms)
    strip(clause);
  out["clauses_for_terms"] = in_terms;
  return out;
}

// A full backup of the installation in its own folder, under `name`.
fs::path export_backup(TestDb &t, const char *name) {
  const fs::path backup = t.dir.path / name;
  EXPECT_EQ(t.call("export_full_backup", {{"outputPath", backup.string()}}),
            "\"Backup saved to: " + backup.string() + "\"");
  return backup;
}

Result<std::string> import(TestDb &t, const fs::path &backup, Json extra = Json::object()) {
  extra["backupPath"] = backup.string();
  return dispatch::dispatch_or_reject(t.db.get(), t.session, "import_full_backup", extra);
}

std::string only_trust(TestDb &t) {
  const Json trusts = t.call_json("get_trusts");
  EXPECT_EQ(trusts.size(), 1u);
  return trusts.empty() ? std::string() : trusts[0]["id"].get<std::string>();
}

// Export on one installation, import on a fresh one with another salt, with the same and with
// another passphrase: the import asks for the backup's passphrase, refuses a wrong one, and then
// every value reads back, stored under the new installation's own key.
TEST(RestoreElsewhere, AnotherInstallationReadsEverythingBackWithTheBackupsPassphrase) {
  for (const char *target_passphrase : {kFirst, kSecond}) {
    SCOPED_TRACE(target_passphrase);
    TestDb source;
    set_up(source, kFirst);
    const std::string trust = fill(source);
    const Json expected = readable(source, trust);
    const fs::path backup = export_backup(source, "backup.json");

    TestDb target;
    set_up(target, target_passphrase);
    const auto before = dump_tables(target);
    for (const auto &[extra, code, text] :
         {std::tuple{Json::object(), ErrorCode::backup_passphrase_required, kAsk},
          std::tuple{Json{{"backupPassphrase", "Not-the-one-1"}},
                     ErrorCode::backup_passphrase_wrong, kWrong},
          std::tuple{Json{{"backupPassphrase", ""}}, ErrorCode::backup_passphrase_wrong, kWrong}}) {
      auto refused = import(target, backup, extra);
      ASSERT_FALSE(refused.has_value());
      EXPECT_EQ(refused.error().code, code);
      EXPECT_EQ(refused.error().text, text);
      EXPECT_EQ(dump_tables(target), before) << "a refusal imports nothing";
    }

    auto imported = import(target, backup, {{"backupPassphrase", kFirst}});
    ASSERT_TRUE(imported.has_value()) << imported.error().text;
    EXPECT_EQ(*imported, "\"{\\\"errors\\\":[],\\\"imported\\\":1}\"");
    const std::string copy = only_trust(target);
    EXPECT_EQ(readable(target, copy), expected);
    EXPECT_EQ(target.call("get_trust_tax_id", {{"trustId", copy}}), "\"12-3456789\"");
    // Stored under the target's key: encrypted, and not the source's ciphertext.
    EXPECT_EQ(target.scalar("SELECT COUNT(*) FROM beneficiaries WHERE email = 'kim@example.com'"),
              0);
    EXPECT_EQ(target.scalar("SELECT COUNT(*) FROM grantor_versions WHERE address LIKE '%Elm%'"), 0);

    // A second export of the target carries its own key, and imports there without a question.
    const fs::path again = export_backup(target, "again.json");
    auto same = import(target, again);
    ASSERT_TRUE(same.has_value()) << same.error().text;
  }
}

// After a passphrase change the data key is another: a backup made before it needs the old
// passphrase, and its values read back under the new key.
TEST(RestoreElsewhere, ABackupFromBeforeAPassphraseChangeNeedsTheOldPassphrase) {
  TestDb t;
  set_up(t, kFirst);
  const std::string trust = fill(t);
  const Json expected = readable(t, trust);
  const fs::path backup = export_backup(t, "before.json");
  ASSERT_EQ(
      t.call("change_passphrase", {{"currentPassphrase", kFirst}, {"newPassphrase", kSecond}}),
      "\"Passphrase changed successfully\"");

  auto asked = import(t, backup, {{"backupPassphrase", kSecond}});
  ASSERT_FALSE(asked.has_value());
  EXPECT_EQ(asked.error().code, ErrorCode::backup_passphrase_wrong);
  auto imported = import(t, backup, {{"backupPassphrase", kFirst}});
  ASSERT_TRUE(imported.has_value()) << imported.error().text;
  for (const auto &trust_row : t.call_json("get_trusts")) {
    EXPECT_EQ(readable(t, trust_row["id"]), expected);
  }
}

// An older backup says nothing of its key: values the current key cannot read are imported
// only once the user has been told how many, and the reply says so again; values the current
// key reads import without a word.
TEST(RestoreElsewhere, OlderBackupsTellHowManyValuesCannotBeRead) {
  TestDb source;
  set_up(source, kFirst);
  fill(source);
  const fs::path backup = export_backup(source, "backup.json");
  Json older = Json::parse(read_text(backup));
  ASSERT_TRUE(older.contains("encryption"));
  older.erase("encryption");
  const fs::path old_backup = source.dir.path / "older.json";
  write_text(old_backup, indented(older));

  // Under the key that wrote them they read, and nothing is asked.
  auto same = import(source, old_backup);
  ASSERT_TRUE(same.has_value()) << same.error().text;
  EXPECT_EQ(*same, "\"{\\\"errors\\\":[],\\\"imported\\\":1}\"");

  TestDb target;
  set_up(target, kFirst);
  const auto before = dump_tables(target);
  auto refused = import(target, old_backup);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, ErrorCode::backup_values_unreadable);
  // Beneficiary 3, trustee 2, grantor 2, grantor versions 2 + 2, representative 2, protector 1,
  // asset 1, tax id 1.
  EXPECT_EQ(refused.error().text, "16 protected values of this backup cannot be read with the "
                                  "current passphrase and would be imported unreadable");
  EXPECT_EQ(dump_tables(target), before);
  auto accepted = import(target, old_backup, {{"acceptUnreadable", true}});
  ASSERT_TRUE(accepted.has_value()) << accepted.error().text;
  EXPECT_EQ(*accepted, "\"{\\\"errors\\\":[],\\\"imported\\\":1,\\\"unreadable_values\\\":16}\"");
}

} // namespace
} // namespace vellacorde::testing
