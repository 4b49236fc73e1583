// Damaged and hostile backup files: a member a later read needs, missing or of another kind,
// refuses the whole file before anything is written, naming the trust and the record; a file
// of millions of errors gives a short reply; two documents cannot claim one copy; and the links
// between assets and beneficiaries come back with the new ids.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "backup/backup_fixture.hpp"
#include "support/json.hpp"

namespace vellacorde::testing {
namespace {

namespace fs = std::filesystem;

std::string import_from(TestDb &t, const fs::path &path) {
  return t.call("import_full_backup", {{"backupPath", path.string()}});
}

Json import_reply(TestDb &t, const fs::path &path) {
  const std::string reply = import_from(t, path);
  EXPECT_EQ(reply.rfind("ERR: ", 0), std::string::npos) << reply;
  return reply.rfind("ERR: ", 0) == 0 ? Json() : Json::parse(Json::parse(reply).get<std::string>());
}

Json export_document(TestDb &t, const fs::path &backup) {
  EXPECT_EQ(t.call("export_full_backup", {{"outputPath", backup.string()}}),
            "\"Backup saved to: " + backup.string() + "\"");
  return Json::parse(read_text(backup));
}

// The rows of the tables the import writes, history included, for "nothing written" checks.
std::map<std::string, long long> row_counts(TestDb &t) {
  std::map<std::string, long long> counts;
  for (const char *table :
       {"trusts", "grantors", "documents", "assets", "asset_beneficiaries", "amendments",
        "amendment_clauses", "amendment_signatures", "grantor_versions"})
    counts[table] = t.scalar(std::string("SELECT COUNT(*) FROM ") + table);
  return counts;
}

// A trust with a grantor and its version, and a second amendment with a clause and a signature,
// all made through the commands and exported.
struct HistoryBackup : ::testing::Test {
  TestDb source;
  fs::path file = source.dir.path / "backup.json";
  Json document;

  void SetUp() override {
    const std::string trust = source.call_json(
        "create_trust", {{"name", "Oak Family Trust"}, {"trustType", "living"}})["id"];
    const std::string grantor = add_record(source, trust, "grantor", "Ana Oak", Json::object());
    ASSERT_EQ(source.call("create_grantor_version", {{"grantorId", grantor}}).rfind("ERR", 0),
              std::string::npos);
    source.call_json("create_amendment", {{"trustId", trust}, {"name", "First"}});
    const std::string second =
        source.call_json("create_amendment", {{"trustId", trust}, {"name", "Second"}})["id"];
    source.call_json("add_amendment_clause", {{"amendmentId", second},
                                              {"clauseId", ""},
                                              {"action", "add"},
                                              {"originalText", nullptr},
                                              {"newText", "A new clause"},
                                              {"isIncludedInTerms", true}});
    source.call_json("add_amendment_signature", {{"amendmentId", second},
                                                 {"signerName", "Ana Oak"},
                                                 {"signerType", "grantor"},
                                                 {"signedDate", "2024-05-01"},
                                                 {"notes", nullptr}});
    document = export_document(source, file);
    ASSERT_EQ(document["trusts"][0]["amendments"].size(), 2u);
  }
};

// Each member that a later read of the record needs, removed and given another kind: the file is
// refused whole with the trust and the record named, and nothing is written. Before, the import
// stored NULL and every later backup of the installation failed.
TEST_F(HistoryBackup, AMissingOrIllTypedMemberRefusesTheWholeFile) {
  struct Case {
    std::string pointer; // the record, in the first trust entry
    std::string record;
    std::string member;
    Json wrong;
    std::string wrong_text;
  };
  const std::string amendment = "/trusts/0/amendments/1";
  const Case cases[] = {
      {amendment, "amendment 2", "name", 5, "is not text"},
      {amendment, "amendment 2", "status", true, "is not text"},
      {amendment, "amendment 2", "created_at", Json::array(), "is not text"},
      {amendment + "/clauses/0", "amendment 2, clause 1", "clause_id", 1, "is not text"},
      {amendment + "/clauses/0", "amendment 2, clause 1", "action", 1, "is not text"},
      {amendment + "/clauses/0", "amendment 2, clause 1", "new_text", Json::object(),
       "is not text"},
      {amendment + "/clauses/0", "amendment 2, clause 1", "created_at", 20240501, "is not text"},
      {amendment + "/signatures/0", "amendment 2, signature 1", "signer_name", 1, "is not text"},
      {amendment + "/signatures/0", "amendment 2, signature 1", "signer_type", 1, "is not text"},
      {amendment + "/signatures/0", "amendment 2, signature 1", "signed_date", 1, "is not text"},
      {amendment + "/signatures/0", "amendment 2, signature 1", "created_at", false, "is not text"},
      {"/trusts/0/grantor_versions/0", "grantor version 1", "version", "1",
       "is not a whole number"},
      {"/trusts/0/grantor_versions/0", "grantor version 1", "version", 1.5,
       "is not a whole number"},
      {"/trusts/0/grantor_versions/0", "grantor version 1", "name", 7, "is not text"},
      {"/trusts/0/grantor_versions/0", "grantor version 1", "created_at", 7, "is not text"},
  };
  TestDb target;
  const fs::path copies = fs::path(target.path()).parent_path() / "documents";
  const auto before = row_counts(target);
  for (const auto &c : cases) {
    for (bool removed : {true, false}) {
      SCOPED_TRACE(c.record + " " + c.member + (removed ? " removed" : " ill-typed"));
      Json damaged = document;
      Json &record = damaged.at(Json::json_pointer(c.pointer));
      ASSERT_TRUE(record.contains(c.member));
      if (removed)
        record.erase(c.member);
      else
        record[c.member] = c.wrong;
      write_text(file, indented(damaged));
      const std::string why = "\"" + c.member + "\" " + (removed ? "is missing" : c.wrong_text);
      EXPECT_EQ(import_from(target, file),
                "ERR: Invalid backup: trust \"Oak Family Trust\", " + c.record + ": " + why);
      EXPECT_EQ(row_counts(target), before);
      EXPECT_EQ(files_in(copies), std::set<std::string>{});
    }
  }
  // A null counts as missing; the whole file is refused when a later entry is the damaged one.
  Json two = document;
  two["trusts"].push_back(document["trusts"][0]);
  two["trusts"][1]["amendments"][0]["created_at"] = nullptr;
  write_text(file, indented(two));
  EXPECT_EQ(import_from(target, file), "ERR: Invalid backup: trust \"Oak Family Trust\", "
                                       "amendment 1: \"created_at\" is missing");
  EXPECT_EQ(row_counts(target), before);

  // The file as exported imports, and the installation can still make its backup.
  write_text(file, indented(document));
  EXPECT_EQ(import_reply(target, file), (Json{{"errors", Json::array()}, {"imported", 1}}));
  EXPECT_EQ(target.scalar("SELECT COUNT(*) FROM amendment_signatures"), 1);
  const fs::path again = target.dir.path / "again.json";
  EXPECT_EQ(target.call("export_full_backup", {{"outputPath", again.string()}}),
            "\"Backup saved to: " + again.string() + "\"");
}

// A row that a read cannot take back (written by an older import or by hand) makes the read
// fail with a text that names the trust holding it.
TEST_F(HistoryBackup, AReadThatMeetsAnUnreadableRowNamesItsTrust) {
  TestDb &t = source;
  const std::string trust = t.call_json("get_trusts")[0]["id"];
  const std::string grantor =
      t.call_json("get_entities", {{"trustId", trust}})["grantors"][0]["id"];
  t.exec("UPDATE amendments SET created_at = NULL WHERE name = 'Second'");
  t.exec("UPDATE amendment_clauses SET new_text = NULL");
  t.exec("UPDATE grantor_versions SET created_at = NULL");
  const std::string prefix = "ERR: Could not read a record of trust \"Oak Family Trust\": ";
  EXPECT_EQ(t.call("get_amendments", {{"trustId", trust}}),
            prefix + "Invalid column type Null at index: 6, name: created_at");
  EXPECT_EQ(t.call("get_amendment_clauses_for_terms", {{"trustId", trust}}).rfind(prefix, 0), 0u)
      << t.call("get_amendment_clauses_for_terms", {{"trustId", trust}});
  EXPECT_EQ(t.call("get_grantor_versions", {{"grantorId", grantor}, {"entityType", "grantor"}})
                .rfind(prefix, 0),
            0u);
  EXPECT_EQ(t.call("export_full_backup", {{"outputPath", (t.dir.path / "x.json").string()}})
                .rfind(prefix, 0),
            0u);
  // Other failures keep their own texts.
  EXPECT_EQ(t.call("get_grantor_versions", {{"grantorId", "none"}, {"entityType", "grantor"}}),
            "[]");
}

struct ImportFile : ::testing::Test {
  TestDb t;
  fs::path file = t.dir.path / "in/backup.json";
  fs::path documents = t.dir.path / "in/documents";
  fs::path copies = fs::path(t.path()).parent_path() / "documents";
  void SetUp() override { fs::create_directories(documents); }
  void write(const Json &trusts) {
    write_text(file, indented(Json{{"backup_version", "1.0"}, {"trusts", trusts}}));
  }
};

// The reply lists at most 100 error texts, then how many more there were.
TEST_F(ImportFile, ErrorsBeyondAHundredAreCounted) {
  const std::string missing = "Missing 'trust' in trust data";
  for (int count : {100, 101, 1000}) {
    SCOPED_TRACE(count);
    write(Json(std::vector<Json>(static_cast<std::size_t>(count), Json(0))));
    Json expected = std::vector<std::string>(100, missing);
    if (count == 101)
      expected.push_back("and 1 more error");
    if (count == 1000)
      expected.push_back("and 900 more errors");
    EXPECT_EQ(import_reply(t, file), (Json{{"errors", expected}, {"imported", 0}}));
  }
}

// A document as an older file holds it, without `copy_name`.
Json one_document(const std::string &id, const std::string &name) {
  return {{"id", id}, {"name", name}, {"type", "deed"}, {"original_file_path", "/x"}};
}
Json one_document(const std::string &id, const std::string &name, const Json &copy_name) {
  Json document = one_document(id, name);
  document["copy_name"] = copy_name;
  return document;
}

// Two documents naming one copy make the file damaged: 300 of them naming one 8 MiB file wrote
// 300 copies of it. An older file without `copy_name` copies each file of the backup once.
TEST_F(ImportFile, EachCopyOfTheBackupIsRestoredOnce) {
  write_text(documents / "d1_Will.pdf", "will");
  Json many = Json::array();
  for (int i = 0; i < 300; ++i)
    many.push_back(one_document("d" + std::to_string(i), "Will.pdf", "d1_Will.pdf"));
  const Json other = {{"trust", {{"name", "Other"}}},
                      {"entities", {{"documents", {one_document("e", "Deed.pdf", "e_Deed.pdf")}}}}};
  write({other, {{"trust", {{"name", "Oak"}}}, {"entities", {{"documents", many}}}}});
  const auto refused_with = [&](const std::string &text) {
    EXPECT_EQ(import_from(t, file), "ERR: " + text);
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM trusts"), 0);
    EXPECT_EQ(files_in(copies), std::set<std::string>{});
  };
  refused_with("Invalid backup: trust \"Oak\", document 2: \"copy_name\" names a file that "
               "another document of the backup names");
  // Across trust entries as well, and a copy name that is no text.
  write({{{"trust", {{"name", "A"}}},
          {"entities", {{"documents", {one_document("a", "Will.pdf", "d1_Will.pdf")}}}}},
         {{"trust", {{"name", "B"}}},
          {"entities", {{"documents", {one_document("b", "Will.pdf", "d1_Will.pdf")}}}}}});
  refused_with("Invalid backup: trust \"B\", document 1: \"copy_name\" names a file that another "
               "document of the backup names");
  write({{{"trust", {{"name", "A"}}},
          {"entities", {{"documents", {one_document("a", "Will.pdf", 5)}}}}}});
  refused_with("Invalid backup: trust \"A\", document 1: \"copy_name\" is not text");

  // An older file: every document called "Will.pdf" is looked up by the old naming rule, and the
  // one file there is copied once.
  write_text(documents / "Will.pdf", "old will");
  Json old = Json::array();
  for (int i = 0; i < 300; ++i)
    old.push_back(one_document("o" + std::to_string(i), "Will.pdf"));
  write({{{"trust", {{"name", "Old"}}}, {"entities", {{"documents", old}}}}});
  EXPECT_EQ(import_reply(t, file), (Json{{"errors", Json::array()}, {"imported", 1}}));
  EXPECT_EQ(files_in(copies).size(), 1u);
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM documents WHERE file_path IS NOT NULL"), 1);
}

// Links made on the asset form (which leaves `allocated_to` empty) come back on a fresh
// installation, with the new ids; an older file still rebuilds them from `allocated_to`.
TEST(ImportLinks, AssetLinksComeBackWithTheNewIds) {
  TestDb source;
  const std::string trust =
      source.call_json("create_trust", {{"name", "Oak"}, {"trustType", "living"}})["id"];
  const std::string ana = add_record(source, trust, "beneficiary", "Ana", Json::object());
  const std::string bo = add_record(source, trust, "beneficiary", "Bo", Json::object());
  const std::map<std::string, std::vector<std::string>> links = {
      {"House", {ana}}, {"Car", {ana, bo}}, {"Boat", {bo}}};
  for (const auto &[asset, beneficiaries] : links) {
    const std::string id = add_record(source, trust, "asset", asset, {{"type", "vehicle"}});
    ASSERT_EQ(source.call("set_asset_beneficiaries",
                          {{"assetId", id}, {"beneficiaryIds", beneficiaries}}),
              "null");
  }
  const fs::path file = source.dir.path / "backup.json";
  const Json document = export_document(source, file);
  for (const auto &asset : document["trusts"][0]["entities"]["assets"])
    EXPECT_TRUE(asset["allocated_to"].is_null());

  // The beneficiaries' names each imported asset is linked to.
  auto linked_names = [](TestDb &t) {
    std::map<std::string, std::set<std::string>> out;
    auto rows = t.conn().prepare("SELECT a.name, b.name FROM asset_beneficiaries l JOIN assets a "
                                 "ON a.id = l.asset_id JOIN beneficiaries b ON b.id = "
                                 "l.beneficiary_id WHERE b.trust_id = a.trust_id");
    EXPECT_TRUE(rows);
    while (rows && *rows->step())
      out[*rows->text(0)].insert(*rows->text(1));
    return out;
  };
  const std::map<std::string, std::set<std::string>> expected = {
      {"House", {"Ana"}}, {"Car", {"Ana", "Bo"}}, {"Boat", {"Bo"}}};
  TestDb fresh;
  EXPECT_EQ(import_reply(fresh, file), (Json{{"errors", Json::array()}, {"imported", 1}}));
  EXPECT_EQ(linked_names(fresh), expected);
  EXPECT_EQ(fresh.scalar("SELECT COUNT(*) FROM asset_beneficiaries"), 4);

  // An older file has no links member: `allocated_to` is read as before.
  Json old = document;
  for (auto &asset : old["trusts"][0]["entities"]["assets"]) {
    asset.erase("beneficiary_ids");
    if (asset["name"] == "Car")
      asset["allocated_to"] = ana + ", " + bo;
  }
  write_text(file, indented(old));
  TestDb older;
  EXPECT_EQ(import_reply(older, file), (Json{{"errors", Json::array()}, {"imported", 1}}));
  EXPECT_EQ(linked_names(older),
            (std::map<std::string, std::set<std::string>>{{"Car", {"Ana", "Bo"}}}));

  // A links member that is not a list of texts is damage, and refused.
  Json bad = document;
  bad["trusts"][0]["entities"]["assets"][1]["beneficiary_ids"] = {ana, 3};
  write_text(file, indented(bad));
  TestDb refused;
  EXPECT_EQ(import_from(refused, file),
            "ERR: Invalid backup: trust \"Oak\", asset 2: \"beneficiary_ids\" is not a list of "
            "texts");
  EXPECT_EQ(refused.scalar("SELECT COUNT(*) FROM trusts"), 0);
}

} // namespace
} // namespace vellacorde::testing
