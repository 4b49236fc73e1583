// Trust commands through the dispatcher, with the default clause configuration.
#include <fmt/format.h>

#include <map>

#include "records_fixture.hpp"
#include "store/record_columns.hpp"

namespace vellacorde::records_test {
namespace {

using Trusts = RecordsTest;

TEST_F(Trusts, CreateReplyAndStoredRow) {
  // With the clock held still, created_at and updated_at are both kFixedTime, so the whole reply
  // can be compared as one string, member order included.
  fix_clock();
  EXPECT_EQ(t.call("get_trusts"), "[]");

  auto reply = t.call("create_trust", {{"name", "Family Trust"},
                                       {"trustType", "living"},
                                       {"state", "CA"},
                                       {"effectiveDate", "2026-01-15"}});
  auto id = Json::parse(reply)["id"].get<std::string>();
  // A UUID in text form: 32 hex digits and 4 hyphens.
  EXPECT_EQ(id.size(), 36u);
  // Doubled braces come out of fmt::format as single ones. {0} is the id and {1} the fixed time,
  // used twice. trust_settings is itself JSON text inside a string, hence the backslashes, which
  // the raw literal passes through as they are.
  const auto expected = fmt::format(
      R"({{"id":"{0}","name":"Family Trust","type":"living","state":"CA","created_at":"{1}",)"
      R"("updated_at":"{1}","established_date":"2026-01-15","effective_date":"2026-01-15",)"
      R"("terms":null,"is_draft":true,"is_encrypted":false,)"
      R"("trust_settings":"{{\"auto_regenerate\":true}}","terms_notarized":false}})",
      id, kFixedTime);
  EXPECT_EQ(reply, expected);
  // Read back, the trust is the same record.
  EXPECT_EQ(t.call("get_trust", {{"id", id}}), expected);
  EXPECT_EQ(t.call("get_trusts"), "[" + expected + "]");
  // The setting is kept in a column of its own; the reply wraps it into trust_settings as JSON.
  EXPECT_EQ(raw("SELECT auto_regenerate FROM trusts WHERE id = ?1", id), 1);

  // Without the optional arguments both dates are null; any text is taken as it comes.
  auto bare = t.call_json("create_trust", {{"name", ""}, {"trustType", "Odd Type"}});
  EXPECT_TRUE(bare["state"].is_null());
  EXPECT_TRUE(bare["effective_date"].is_null());
  EXPECT_TRUE(bare["established_date"].is_null());
  EXPECT_EQ(bare["type"], "Odd Type");
  EXPECT_EQ(bare["name"], "");
}

TEST_F(Trusts, CreateWritesItsAuditRecord) {
  auto id = trust("Name with ünïcode");
  auto logs = t.call_json("get_audit_logs", {{"trustId", id}});
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0]["action"], "create");
  EXPECT_EQ(logs[0]["entity_type"], "trust");
  EXPECT_EQ(logs[0]["entity_id"], id);
  EXPECT_EQ(logs[0]["details"], "Created trust: Name with ünïcode");
}

TEST_F(Trusts, GetUnknownAndListOrder) {
  EXPECT_EQ(t.call("get_trust", {{"id", "missing"}}), "ERR: Query returned no rows");
  // Each write needs its own time here, since the listing puts the most recently updated trust
  // first and equal times would leave the order open.
  ticking_clock();
  auto first = trust("First");
  auto second = trust("Second");
  auto list = t.call_json("get_trusts");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], second);
  // Touching the older trust moves it to the front.
  t.call_json("update_trust", {{"id", first}, {"name", "First again"}});
  list = t.call_json("get_trusts");
  EXPECT_EQ(list[0]["id"], first);
}

// One bad row fails the whole listing, even with a readable trust beside it, while reading a
// single trust by id still works.
TEST_F(Trusts, GetTrustsFailsOnAnUnreadableRow) {
  trust();
  // x'00' is a blob, and SQLite's column affinity never converts blobs, so the name can't be read
  // as text.
  t.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES ('bad', x'00', "
         "'living', 'a', 'z')");
  EXPECT_EQ(t.call("get_trusts"), "ERR: Invalid column type Blob at index: 1, name: name");
  // A notarized flag that is no integer reads as absent instead of failing.
  auto id = trust();
  // 'yes' can't be turned into a number, so SQLite keeps it as text in the column.
  t.exec("UPDATE trusts SET terms_notarized = 'yes' WHERE id = '" + id + "'");
  EXPECT_TRUE(t.call_json("get_trust", {{"id", id}})["terms_notarized"].is_null());
}

// The stored configuration as (clause_id, category, is_included, order) per entry.
struct Entry {
  std::string id;
  std::string category;
  bool included;
  int order;
};

// custom_text is left out; the test of the living trust compares the stored text in full and
// covers it.
std::vector<Entry> entries_of(const std::string &clauses) {
  std::vector<Entry> out;
  for (const auto &e : Json::parse(clauses))
    out.push_back({e["clause_id"], e["category"], e["is_included"], e["order"]});
  return out;
}

// The entries run by category in the order core, trustee, beneficiary, distribution,
// administrative, special, and by clause id within each. A living trust gets 24 of the 25 seeded
// templates: irrevocability_statement is left out.
TEST_F(Trusts, DefaultClauseConfigurationOfALivingTrust) {
  auto id = trust("T", "living");
  auto clauses = raw("SELECT clauses FROM trust_clause_configs WHERE trust_id = ?1", id);
  const std::vector<std::pair<const char *, const char *>> expected = {
      {"grantor_identification", "core"},
      {"revocability_statement", "core"},
      {"trust_declaration", "core"},
      {"trust_effective_date", "core"},
      {"successor_trustee", "trustee"},
      {"trustee_appointment", "trustee"},
      {"trustee_bond", "trustee"},
      {"trustee_compensation", "trustee"},
      {"trustee_powers", "trustee"},
      {"beneficiary_designation", "beneficiary"},
      {"contingent_beneficiary", "beneficiary"},
      {"age_based_vesting", "distribution"},
      {"distribution_standard", "distribution"},
      {"trust_termination", "distribution"},
      {"asset_assignment_bank_account", "administrative"},
      {"asset_assignment_business", "administrative"},
      {"asset_assignment_insurance", "administrative"},
      {"asset_assignment_investment", "administrative"},
      {"asset_assignment_other", "administrative"},
      {"asset_assignment_personal_property", "administrative"},
      {"asset_assignment_real_estate", "administrative"},
      {"asset_assignment_vehicle", "administrative"},
      {"governing_law", "administrative"},
      {"spendthrift_clause", "special"},
  };
  std::string text = "[";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Rebuilds the exact stored text: members in alphabetical order, order counted from 1, and
    // just the core clauses, indexes 0 to 3, included. The first entry comes out with "order":1
    // and no comma before it.
    text += fmt::format(
        R"({}{{"category":"{}","clause_id":"{}","custom_text":null,"is_included":{},"order":{}}})",
        i == 0 ? "" : ",", expected[i].second, expected[i].first, i < 4 ? "true" : "false", i + 1);
  }
  text += "]";
  EXPECT_EQ(clauses, text);
}

// The type decides which of the two revocability clauses drop out of the 25: a revocable kind
// loses one and an irrevocable kind the other, giving 24, and custom loses both, giving 23. Types
// are matched by exact case, so "Living" is unknown and keeps both, giving 25.
TEST_F(Trusts, DefaultClauseConfigurationByTrustType) {
  struct Case {
    const char *type;
    std::size_t entries;
    std::vector<std::string> core;
  };
  const Case cases[] = {
      {"revocable",
       24,
       {"grantor_identification", "revocability_statement", "trust_declaration",
        "trust_effective_date"}},
      {"irrevocable",
       24,
       {"grantor_identification", "irrevocability_statement", "trust_declaration",
        "trust_effective_date"}},
      {"special_needs",
       24,
       {"grantor_identification", "irrevocability_statement", "trust_declaration",
        "trust_effective_date"}},
      {"custom", 23, {"grantor_identification", "trust_declaration", "trust_effective_date"}},
      {"Living",
       25,
       {"grantor_identification", "irrevocability_statement", "revocability_statement",
        "trust_declaration", "trust_effective_date"}},
  };
  for (const auto &c : cases) {
    auto id = trust("T", c.type);
    auto entries =
        entries_of(raw("SELECT clauses FROM trust_clause_configs WHERE trust_id = ?1", id));
    EXPECT_EQ(entries.size(), c.entries) << c.type;
    std::vector<std::string> core;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].order, static_cast<int>(i + 1)) << c.type;
      // A new trust starts with its core clauses switched on and the others listed but off.
      EXPECT_EQ(entries[i].included, entries[i].category == "core") << c.type;
      if (entries[i].category == "core")
        core.push_back(entries[i].id);
    }
    EXPECT_EQ(core, c.core) << c.type;
  }
}

TEST_F(Trusts, DefaultClauseConfigurationSkipsOtherCategoriesAndFallsBack) {
  // Both rows would be picked up if the category weren't looked at; the count stays at the 24 of a
  // living trust.
  t.exec("INSERT INTO templates (id, name, type, category) VALUES ('amendment_global_x', 'A', "
         "'living', 'amendment'), ('aaa_no_category', 'B', 'living', NULL)");
  auto entries =
      entries_of(raw("SELECT clauses FROM trust_clause_configs WHERE trust_id = ?1", trust()));
  EXPECT_EQ(entries.size(), 24u);
  for (const auto &e : entries) {
    EXPECT_NE(e.id, "amendment_global_x");
    EXPECT_NE(e.id, "aaa_no_category");
  }

  // The configuration is built from the templates table when the trust is created, so the second
  // trust() call, made after the delete, is the one that gets the single fallback entry.
  t.exec("DELETE FROM templates");
  EXPECT_EQ(raw("SELECT clauses FROM trust_clause_configs WHERE trust_id = ?1", trust()),
            R"([{"category":"core","clause_id":"core_id","custom_text":null,"is_included":true,)"
            R"("order":1}])");
}

TEST_F(Trusts, UpdateChangesOnlyWhatIsGiven) {
  ticking_clock();
  auto id = trust();
  auto before = t.call_json("get_trust", {{"id", id}});

  // Only the id: nothing changes, but the update is audited and the trust returned.
  auto same = t.call_json("update_trust", {{"id", id}, {"name", nullptr}});
  // A null argument counts as not given. The comparison includes updated_at, which must stay put
  // although the clock has moved on.
  EXPECT_EQ(same, before);
  auto logs = t.call_json("get_audit_logs", {{"trustId", id}});
  // One record from creating the trust and one from the update, newest first.
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0]["details"], "Updated trust: " + id);
  EXPECT_EQ(logs[0]["action"], "update");

  // An empty state is a value and is stored, unlike null. The established date follows the
  // effective date here because the trust had none yet.
  auto updated = t.call_json("update_trust", {{"id", id},
                                              {"name", "Renamed"},
                                              {"trustType", "irrevocable"},
                                              {"state", ""},
                                              {"effectiveDate", "2027-02-02"},
                                              {"isDraft", false}});
  EXPECT_EQ(updated["name"], "Renamed");
  EXPECT_EQ(updated["type"], "irrevocable");
  EXPECT_EQ(updated["state"], "");
  EXPECT_EQ(updated["effective_date"], "2027-02-02");
  EXPECT_EQ(updated["established_date"], "2027-02-02");
  EXPECT_EQ(updated["is_draft"], false);
  EXPECT_GT(updated["updated_at"].get<std::string>(), before["updated_at"].get<std::string>());

  // The established date is set once.
  updated = t.call_json("update_trust", {{"id", id}, {"effectiveDate", "2028-03-03"}});
  EXPECT_EQ(updated["effective_date"], "2028-03-03");
  EXPECT_EQ(updated["established_date"], "2027-02-02");
}

// Each given member is written by a statement of its own and outside a shared transaction, so a
// failure part way leaves the earlier ones in place: name is written before type, and stays.
TEST_F(Trusts, UpdateKeepsEarlierChangesWhenALaterOneFails) {
  auto id = trust();
  // The trigger fires only for a statement that names the type column, so the update of name gets
  // past it.
  t.exec("CREATE TRIGGER refuse_type BEFORE UPDATE OF type ON trusts BEGIN SELECT RAISE(ABORT, "
         "'type refused'); END");
  EXPECT_EQ(t.call("update_trust", {{"id", id}, {"name", "New"}, {"trustType", "custom"}}),
            "ERR: type refused");
  EXPECT_EQ(raw("SELECT name FROM trusts WHERE id = ?1", id), "New");
  EXPECT_EQ(raw("SELECT type FROM trusts WHERE id = ?1", id), "living");
}

// Only an in-process caller can pass bytes that are not UTF-8; they are refused, since the
// trust could no longer be read.
TEST_F(Trusts, TextsTheirReadWouldRefuseAreNotStored) {
  auto id = trust();
  const auto before = t.call_json("get_trust", {{"id", id}});
  const auto audits = count("SELECT COUNT(*) FROM audit_logs");
  // C3 opens a two-byte sequence that never gets its second byte, at index 1 after the C. The name
  // before it is valid, yet it isn't written: the texts are checked before the first statement
  // runs, unlike a failure inside the database.
  EXPECT_EQ(t.call("update_trust", {{"id", id}, {"name", "New"}, {"state", "C\xc3"}}),
            "ERR: Invalid value for state: the text is not valid UTF-8 (incomplete utf-8 byte "
            "sequence from index 1)");
  EXPECT_EQ(t.call_json("get_trust", {{"id", id}}), before);
  // FF occurs nowhere in UTF-8, so the very first byte is refused and neither a trust nor an audit
  // record appears.
  EXPECT_EQ(t.call("create_trust", {{"name", "\xff"}, {"trustType", "living"}}),
            "ERR: Invalid value for name: the text is not valid UTF-8 (invalid utf-8 sequence of "
            "1 bytes from index 0)");
  EXPECT_EQ(count("SELECT COUNT(*) FROM trusts"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), audits);
}

TEST_F(Trusts, UpdateOfAnUnknownTrust) {
  EXPECT_EQ(t.call("update_trust", {{"id", "missing"}, {"name", "X"}}),
            "ERR: Query returned no rows");
  // No audit record may remain for an update that found no trust.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 0);
}

TEST_F(Trusts, DeleteRemovesEverythingOfTheTrust) {
  auto id = trust();
  auto other = trust("Other");
  auto grantor = add("grantor", id, "G");
  // Creating and then changing a grantor leaves version rows, which hang on the grantor's id and
  // not on the trust's.
  update("grantor", grantor, id, {{"name", "G2"}});
  auto asset = add("asset", id, "House", {{"type", "real_estate"}});
  auto beneficiary = add("beneficiary", id, "B");
  ASSERT_EQ(
      t.call("set_asset_beneficiaries", {{"assetId", asset}, {"beneficiaryIds", {beneficiary}}}),
      "null");
  for (const char *type : {"trustee", "representative", "trust_protector", "meeting_minute"})
    add(type, id, "x");
  add("document", id, "d", {{"type", "uploaded"}});
  // These rows are written by SQL to fill the remaining tables in one go. The clauses and
  // signatures know only their amendment, so a delete by trust_id can't reach them.
  t.exec(fmt::format(
      "INSERT INTO amendments (id, trust_id, name) VALUES ('am1', '{0}', 'A1');"
      "INSERT INTO amendment_clauses (id, amendment_id, clause_id, action) VALUES ('c1', 'am1', "
      "'x', 'add');"
      "INSERT INTO amendment_signatures (id, amendment_id, signer_name) VALUES ('s1', 'am1', "
      "'S');"
      "INSERT INTO terms_versions (id, trust_id, version_number, terms_text) VALUES ('v1', "
      "'{0}', 1, 'text');"
      "INSERT INTO trust_clause_configs_temp (id, trust_id, clauses, created_at) VALUES ('tmp1', "
      "'{0}', '[]', 'now');",
      id));
  auto other_grantor = add("grantor", other, "OG");

  EXPECT_EQ(t.call("delete_trust", {{"id", id}}), "null");
  // Tables with a trust_id column. audit_logs is among them, so the trust's history goes too and
  // the delete itself leaves no record under its id.
  const char *tables[] = {"beneficiaries",
                          "trustees",
                          "grantors",
                          "representatives",
                          "trust_protectors",
                          "assets",
                          "documents",
                          "meeting_minutes",
                          "trust_clause_configs",
                          "trust_clause_configs_temp",
                          "audit_logs",
                          "amendments",
                          "terms_versions",
                          "asset_beneficiaries"};
  for (const char *table : tables) {
    EXPECT_EQ(count(fmt::format("SELECT COUNT(*) FROM {} WHERE trust_id = ?1", table), id), 0)
        << table;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM trusts WHERE id = ?1", id), 0);
  // There is no trust_id to filter by, so the whole table is counted; that works because the other
  // trust has no amendments.
  EXPECT_EQ(count("SELECT COUNT(*) FROM amendment_clauses"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM amendment_signatures"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM grantor_versions WHERE grantor_id = ?1", grantor), 0);
  // The other trust is untouched.
  EXPECT_EQ(count("SELECT COUNT(*) FROM grantor_versions WHERE grantor_id = ?1", other_grantor), 1);
  EXPECT_EQ(t.call_json("get_trusts").size(), 1u);

  // Deleting an unknown id is no error, unlike getting or updating one.
  EXPECT_EQ(t.call("delete_trust", {{"id", "missing"}}), "null");
}

// Walks the record kinds themselves, so that a kind added to the list is covered: every kind
// holds a record, every record that can be named is referred to by the rows deleted with it,
// and afterwards no table of the schema holds anything of the trust.
TEST_F(Trusts, DeleteLeavesNothingOfAnyKindOfRecord) {
  auto id = trust();
  auto other = trust("Other");
  std::map<std::string, std::string> record_of; // table → the trust's record in it
  // The kinds whose create needs more than a name.
  const std::map<std::string, Json> data = {{"asset", {{"type", "other"}}},
                                            {"document", {{"type", "uploaded"}}}};
  // Tables with no entity_type can't be filled through add and are passed over.
  for (const auto &table : store::record_tables()) {
    if (table.entity_type.empty())
      continue;
    const std::string type(table.entity_type);
    // Both trusts get one record of each kind, so that the last check can ask for exactly one
    // left.
    for (const auto &in : {id, other}) {
      auto record = add(type, in, "x", data.count(type) ? data.at(type) : Json::object());
      if (in == id)
        record_of[std::string(table.name)] = record;
    }
  }
  // at() throws when the kind is absent, so renaming a table in the list fails the test instead of
  // skipping this step.
  update("grantor", record_of.at("grantors"), id, {{"name", "G2"}});
  ASSERT_EQ(
      t.call("set_asset_beneficiaries", {{"assetId", record_of.at("assets")},
                                         {"beneficiaryIds", {record_of.at("beneficiaries")}}}),
      "null");

  EXPECT_EQ(t.call("delete_trust", {{"id", id}}), "null");
  for (const auto &table : store::record_tables()) {
    for (const auto &column : table.columns) {
      if (column.column == "trust_id") {
        EXPECT_EQ(count(fmt::format("SELECT COUNT(*) FROM {} WHERE trust_id = ?1", table.name), id),
                  0)
            << table.name;
      }
    }
    for (const auto &rows : table.deleted_with) {
      auto record = record_of.find(std::string(table.name));
      // A kind with dependent rows but no record made above would check nothing, so it stops the
      // test.
      ASSERT_NE(record, record_of.end()) << table.name;
      EXPECT_EQ(count(fmt::format("SELECT COUNT(*) FROM {} WHERE {} = ?1", rows.table, rows.column),
                      record->second),
                0)
          << rows.table << "." << rows.column;
    }
    if (!table.entity_type.empty()) {
      EXPECT_EQ(count(fmt::format("SELECT COUNT(*) FROM {} WHERE trust_id <> ?1", table.name), id),
                1)
          << "the other trust keeps its " << table.name;
    }
  }
}

TEST_F(Trusts, DeleteRemovesLinksThatReachIntoTheTrustFromAnother) {
  // Such a link cannot be made through the commands any more; older files may hold one.
  auto a = trust("A");
  auto b = trust("B");
  auto beneficiary_of_a = add("beneficiary", a, "Heir");
  auto asset_of_b = add("asset", b, "Car", {{"type", "vehicle"}});
  // The link carries B's trust_id but points at A's beneficiary, so deleting A by trust_id alone
  // would leave it pointing at nothing.
  t.exec(fmt::format("INSERT INTO asset_beneficiaries (asset_id, beneficiary_id, trust_id) VALUES "
                     "('{}', '{}', '{}')",
                     asset_of_b, beneficiary_of_a, b));
  EXPECT_EQ(t.call("delete_trust", {{"id", a}}), "null");
  EXPECT_EQ(count("SELECT COUNT(*) FROM trusts WHERE id = ?1", a), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM asset_beneficiaries"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets WHERE id = ?1", asset_of_b), 1);
}

TEST_F(Trusts, DeleteRollsBackOnAFailingStatementAndOnAFailingCommit) {
  auto id = trust();
  add("grantor", id, "G");
  // The trust's row can go only after the rows that refer to it, so by the time this trigger
  // refuses, the grantor and its version have been deleted and only a rollback brings them back.
  t.exec("CREATE TRIGGER refuse BEFORE DELETE ON trusts BEGIN SELECT RAISE(ABORT, 'kept'); END");
  EXPECT_EQ(t.call("delete_trust", {{"id", id}}), "ERR: kept");
  EXPECT_FALSE(t.conn().in_transaction());
  EXPECT_EQ(count("SELECT COUNT(*) FROM grantors WHERE trust_id = ?1", id), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM grantor_versions"), 1);
  t.exec("DROP TRIGGER refuse");

  // A reference checked only at COMMIT makes the commit itself fail.
  t.exec("CREATE TABLE pinned (trust_id TEXT REFERENCES trusts(id) DEFERRABLE INITIALLY "
         "DEFERRED)");
  t.exec("INSERT INTO pinned VALUES ('" + id + "')");
  // All the deletes succeed here and only COMMIT fails. SQLite then keeps the transaction open, so
  // the command has to roll back itself; without that the next command's BEGIN would fail.
  EXPECT_EQ(t.call("delete_trust", {{"id", id}}), "ERR: FOREIGN KEY constraint failed");
  EXPECT_FALSE(t.conn().in_transaction());
  EXPECT_EQ(count("SELECT COUNT(*) FROM trusts WHERE id = ?1", id), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM grantors WHERE trust_id = ?1", id), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM trust_clause_configs WHERE trust_id = ?1", id), 1);
  // The next command works on a connection outside any transaction.
  auto after = trust("After");
  EXPECT_EQ(count("SELECT COUNT(*) FROM trusts WHERE id = ?1", after), 1);
}

TEST_F(Trusts, PoisonedLockFailsEveryCommand) {
  auto id = trust();
  // The trust is made first, since creating one would fail once the lock is poisoned.
  t.poison();
  // Each call has the arguments its command asks for, so that none is refused for those before
  // reaching the lock. Ids such as "g" and "v" name no record, and the reply still has to be the
  // lock's error, not one about a missing row.
  const std::pair<const char *, Json> calls[] = {
      {"get_trusts", Json::object()},
      {"get_trust", {{"id", id}}},
      {"create_trust", {{"name", "n"}, {"trustType", "living"}}},
      {"update_trust", {{"id", id}}},
      {"delete_trust", {{"id", id}}},
      {"get_entities", {{"trustId", id}}},
      {"create_entity", {{"entityType", "grantor"}, {"trustId", id}, {"name", "n"}, {"data", {}}}},
      {"update_entity", {{"entityType", "grantor"}, {"id", "g"}, {"trustId", id}, {"data", {}}}},
      {"delete_entity", {{"entityType", "grantor"}, {"id", "g"}, {"trustId", id}}},
      {"get_grantor_versions", {{"grantorId", "g"}, {"entityType", "grantor"}}},
      {"create_grantor_version", {{"grantorId", "g"}}},
      {"restore_grantor_version", {{"versionId", "v"}}},
      {"get_asset_beneficiaries", {{"assetId", "a"}}},
      {"set_asset_beneficiaries", {{"assetId", "a"}, {"beneficiaryIds", Json::array()}}},
      {"get_trust_tax_id", {{"trustId", id}}},
      {"set_trust_tax_id", {{"trustId", id}, {"taxId", "1"}}},
      {"clear_trust_tax_id", {{"trustId", id}}},
      {"get_audit_logs", Json::object()},
  };
  for (const auto &[command, args] : calls)
    EXPECT_EQ(t.call(command, args), "ERR: poisoned lock: another task failed inside") << command;
  t.reopen();
}

} // namespace
} // namespace vellacorde::records_test
