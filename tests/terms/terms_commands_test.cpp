// The terms and clause commands through the dispatcher, and regeneration after record changes.
#include <gtest/gtest.h>

#include "support/log.hpp"
#include "support/time.hpp"
#include "terms/terms_fixture.hpp"

namespace vellacorde::testing {
namespace {

// An untouched trust is expected to carry this stamp, so comparing updated_at with it shows
// whether a command wrote the row.
constexpr const char *kOldStamp = "2026-01-01T00:00:00.000000+00:00";

TEST(TermsCommands, GenerateAndPreviewStoreNothing) {
  TermsDb t;
  t.add_trust("t1");
  t.set_config("t1", R"([{"is_included":true,"custom_text":"Of {{TRUST_NAME}}"}])");
  std::string first = t.call("generate_terms_command", {{"trustId", "t1"}});
  // A reply is JSON text, so the expected string is dumped too, which adds the quotes and escapes
  // the newlines.
  EXPECT_EQ(first, Json("Of {{TRUST_NAME}}\n\n").dump());
  EXPECT_EQ(t.call("generate_terms_command", {{"trustId", "t1"}}), first);
  // The preview fills the placeholder with the trust's name, while the generate command above
  // leaves it as written.
  EXPECT_EQ(t.call("generate_terms_preview_command", {{"trustId", "t1"}}),
            Json("Of Family Trust\n\n").dump());
  // Checked after both commands: terms is still NULL and the stamp has not moved.
  EXPECT_EQ(t.text_column("SELECT terms FROM trusts WHERE id = 't1'"), std::nullopt);
  EXPECT_EQ(t.text_column("SELECT updated_at FROM trusts WHERE id = 't1'"), kOldStamp);

  EXPECT_EQ(t.call("generate_terms_command", {{"trustId", "nobody"}}),
            "ERR: Query returned no rows");
  EXPECT_EQ(t.call("generate_terms_preview_command", {{"trustId", "nobody"}}),
            "ERR: Query returned no rows");
  EXPECT_EQ(t.call("generate_terms_command", Json::object()),
            "ERR: invalid args `trustId` for command `generate_terms_command`: command "
            "generate_terms_command missing required key trustId");
}

TEST(TermsCommands, UpdateTermsAndNotarized) {
  TermsDb t;
  t.add_trust("t1");
  EXPECT_EQ(t.call("update_trust_terms", {{"trustId", "t1"}, {"terms", ""}}), "null");
  // Empty terms are stored as an empty string, which text_column tells apart from NULL.
  EXPECT_EQ(t.text_column("SELECT terms FROM trusts WHERE id = 't1'"), "");
  EXPECT_NE(t.text_column("SELECT updated_at FROM trusts WHERE id = 't1'"), kOldStamp);
  // Updating an unknown trust succeeds without effect; the count below shows that no row was
  // created for it.
  EXPECT_EQ(t.call("update_trust_terms", {{"trustId", "nobody"}, {"terms", "x"}}), "null");
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM trusts"), 1);

  for (bool notarized : {true, false}) {
    // The stamp is put back on every pass. Otherwise the second pass would find the stamp moved by
    // the first and prove nothing.
    t.run("UPDATE trusts SET updated_at = ?", {kOldStamp});
    EXPECT_EQ(t.call("update_trust_terms_notarized", {{"trustId", "t1"}, {"notarized", notarized}}),
              "null");
    EXPECT_EQ(t.scalar("SELECT terms_notarized FROM trusts WHERE id = 't1'"), notarized ? 1 : 0);
    EXPECT_NE(t.text_column("SELECT updated_at FROM trusts WHERE id = 't1'"), kOldStamp);
  }
  // The string "true" is refused by the argument check and not converted to a boolean.
  EXPECT_EQ(t.call("update_trust_terms_notarized", {{"trustId", "t1"}, {"notarized", "true"}}),
            "ERR: invalid args `notarized` for command `update_trust_terms_notarized`: invalid "
            "type: string \"true\", expected a boolean");
}

TEST(ClauseTemplates, Listing) {
  TermsDb t;
  Json list = t.call_json("get_templates");
  // The seed holds 25 templates. The first and last ids are pinned because the listing has a fixed
  // order that is not alphabetical: "trust_declaration" comes before "age_based_vesting", and the
  // rows added below land at positions 25 and 26. A template added to or moved in the seed changes
  // these numbers.
  ASSERT_EQ(list.size(), 25u);
  EXPECT_EQ(list[0]["id"], "trust_declaration");
  EXPECT_EQ(list[24]["id"], "age_based_vesting");
  for (const auto &item : list) {
    EXPECT_EQ(item["type"], "living");
    EXPECT_TRUE(item["category"].is_string());
  }
  // Keys in ascending order, exactly these seven.
  std::string reply = t.call("get_templates");
  // The raw reply is checked as well as the parsed one, because a parsed object need not show the
  // order in which the keys were sent.
  EXPECT_EQ(reply.rfind(R"([{"category":"core","default_terms":)", 0), 0u);
  std::vector<std::string> keys;
  for (const auto &[key, value] : list[0].items())
    keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"category", "default_terms", "description", "id",
                                            "name", "required_fields", "type"}));

  // A promoted amendment clause and a row without category.
  t.run("INSERT INTO templates (id, name, description, type, default_terms, required_fields, "
        "category) VALUES ('amendment_global_x', 'Promoted', 'From an amendment', 'amendment', "
        "'New words', '', 'amendment')");
  t.run("INSERT INTO templates (id, name, description, type, default_terms, required_fields) "
        "VALUES ('plain', 'Plain', '', 'living', 'Text', '')");
  list = t.call_json("get_templates");
  ASSERT_EQ(list.size(), 27u);
  EXPECT_EQ(list[25], Json({{"category", "amendment"},
                            {"default_terms", "New words"},
                            {"description", "From an amendment"},
                            {"id", "amendment_global_x"},
                            {"name", "Promoted"},
                            {"required_fields", ""},
                            {"type", "amendment"}}));
  // A NULL category is passed on as JSON null, whereas a NULL description, tried next, is an
  // error.
  EXPECT_TRUE(list[26]["category"].is_null());

  // One row with a NULL description fails the whole listing.
  t.run("UPDATE templates SET description = NULL WHERE id = 'plain'");
  // Column indexes count from zero, so index 2 is the third column of the listing query.
  EXPECT_EQ(t.call("get_templates"),
            "ERR: Invalid column type Null at index: 2, name: description");

  t.run("DELETE FROM templates");
  // An empty table gives an empty array, not an error.
  EXPECT_EQ(t.call("get_templates"), "[]");
}

TEST(ClauseConfigCommands, ReadAndSave) {
  TermsDb t;
  t.add_trust("t1");
  auto read = [&](const std::string &id) {
    return t.call("get_trust_clause_configs", {{"trustId", id}});
  };
  // No configuration row yet.
  EXPECT_EQ(read("t1"), Json(R"({"clauses":"[]"})").dump());

  // Saving creates the row; saving again replaces it; any text is stored as given.
  EXPECT_EQ(t.call("save_trust_clause_configs", {{"trustId", "t1"}, {"clauses", "[1]"}}), "null");
  EXPECT_EQ(read("t1"), Json(R"({"clauses":"[1]"})").dump());
  EXPECT_EQ(t.call("save_trust_clause_configs", {{"trustId", "t1"}, {"clauses", "not json"}}),
            "null");
  EXPECT_EQ(read("t1"), Json(R"({"clauses":"not json"})").dump());
  // The first parse removes the outer string and the second reads the object inside it. Text that
  // is not JSON comes through both layers unchanged.
  EXPECT_EQ(Json::parse(Json::parse(read("t1")).get<std::string>())["clauses"], "not json");
  // Two saves for the same trust leave one row.
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM trust_clause_configs"), 1);
  // The generation then fails on it.
  EXPECT_EQ(t.call("generate_terms_command", {{"trustId", "t1"}}).rfind("ERR: [json.exception.", 0),
            0u);

  // A trust that does not exist: nothing stored, no failure.
  EXPECT_EQ(t.call("save_trust_clause_configs", {{"trustId", "nobody"}, {"clauses", "[]"}}),
            "null");
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM trust_clause_configs"), 1);
  // An unknown trust reads like a trust that has no configuration yet.
  EXPECT_EQ(read("nobody"), Json(R"({"clauses":"[]"})").dump());

  // A configuration that cannot be read fails instead of looking empty.
  t.run("UPDATE trust_clause_configs SET clauses = X'5B5D' WHERE trust_id = 't1'");
  // The hex literal stores a blob, and the reader refuses a blob instead of converting it to text.
  EXPECT_EQ(read("t1"), "ERR: Invalid column type Blob at index: 0, name: clauses");
}

TEST(ClauseConfigCommands, NewTrustHasItsDefaultConfiguration) {
  TermsDb t;
  Json trust = t.call_json("create_trust", {{"name", "Rivera Family Trust"},
                                            {"trustType", "living"},
                                            {"state", "CA"},
                                            {"effectiveDate", nullptr}});
  // The inner parse happens in call_json, the next here, and the clauses member needs a third
  // below because it is itself JSON text.
  Json reply = Json::parse(
      t.call_json("get_trust_clause_configs", {{"trustId", trust["id"]}}).get<std::string>());
  Json clauses = Json::parse(reply["clauses"].get<std::string>());
  // The new configuration lists 24 clauses, which is more than the generated terms contain, since
  // an entry can be present without being included.
  ASSERT_EQ(clauses.size(), 24u);
  EXPECT_EQ(clauses[0]["clause_id"], "grantor_identification");
  EXPECT_EQ(clauses[23]["clause_id"], "spendthrift_clause");
}

// Regeneration of the stored terms after record changes.
class TermsRegeneration : public ::testing::Test {
protected:
  // GoogleTest creates a new fixture object for each test, so each one gets its own database and
  // trust.
  TermsDb t;
  std::string id;
  void SetUp() override {
    Json trust = t.call_json("create_trust", {{"name", "Rivera Family Trust"},
                                              {"trustType", "living"},
                                              {"state", nullptr},
                                              {"effectiveDate", nullptr}});
    id = trust["id"];
    // Replaces the default configuration with a single entry, so the regenerated text is one short
    // known string. The placeholder stays unfilled in stored terms, so the text is the same
    // whoever the beneficiaries are.
    t.set_config(id,
                 R"([{"is_included":true,"custom_text":"Beneficiaries: {{BENEFICIARY_LIST}}"}])");
  }
  // Gives nullopt while the trust's terms are NULL, which is the state before the first
  // regeneration.
  std::optional<std::string> stored() {
    return t.text_column("SELECT terms FROM trusts WHERE id = ?", id);
  }
  // Returns the new record's id. A failed command throws in call_json and ends the test.
  std::string create_beneficiary(const std::string &name) {
    return t.call_json(
        "create_entity",
        {{"entityType", "beneficiary"}, {"trustId", id}, {"name", name}, {"data", Json::object()}});
  }
  // Creates a beneficiary with the warnings written meanwhile captured into `logged`.
  std::string create_beneficiary_logged(const std::string &name, std::string &logged) {
    // The filter is set before the capture starts, so warnings reach stderr while it is being
    // captured.
    log::set_filter("warn");
    ::testing::internal::CaptureStderr();
    std::string created = create_beneficiary(name);
    // This call also ends the capture, so later output goes to stderr again.
    logged = ::testing::internal::GetCapturedStderr();
    log::set_filter("");
    return created;
  }
};

TEST_F(TermsRegeneration, EachRecordChangeRewritesTheStoredTerms) {
  // Creating, updating, deleting and restoring all lead to this same text. The terms are therefore
  // overwritten by hand before each further step; without that, a step that regenerated nothing
  // would still pass.
  const std::string generated = "Beneficiaries: {{BENEFICIARY_LIST}}\n\n";
  EXPECT_EQ(stored(), std::nullopt);
  std::string beneficiary = create_beneficiary("Ann");
  EXPECT_EQ(stored(), generated);

  auto hand_edit = [&] {
    // A failing ASSERT leaves only this lambda, not the test around it.
    ASSERT_EQ(t.call("update_trust_terms", {{"trustId", id}, {"terms", "hand edited"}}), "null");
  };
  hand_edit();
  ASSERT_EQ(t.call("update_entity", {{"entityType", "beneficiary"},
                                     {"id", beneficiary},
                                     {"trustId", id},
                                     {"data", {{"name", "Anne"}}}}),
            Json(beneficiary).dump());
  EXPECT_EQ(stored(), generated);

  hand_edit();
  ASSERT_EQ(t.call("delete_entity",
                   {{"entityType", "beneficiary"}, {"id", beneficiary}, {"trustId", id}}),
            "null");
  EXPECT_EQ(stored(), generated);

  hand_edit();
  std::string grantor = t.call_json(
      "create_entity",
      {{"entityType", "grantor"}, {"trustId", id}, {"name", "Gil"}, {"data", Json::object()}});
  EXPECT_EQ(stored(), generated);
  hand_edit();
  Json versions =
      t.call_json("get_grantor_versions", {{"grantorId", grantor}, {"entityType", "grantor"}});
  // The next statement reads the first element, so an empty list has to stop the test here.
  ASSERT_FALSE(versions.empty());
  // Only the absence of an error is required; the content of the reply is not fixed.
  ASSERT_NE(t.call("restore_grantor_version", {{"versionId", versions[0]["id"]}}).rfind("ERR", 0),
            0u);
  EXPECT_EQ(stored(), generated);
}

TEST_F(TermsRegeneration, OnlyFlagOneRegenerates) {
  // Zero, other numbers and text all leave the stored terms alone. The flag is not a truth value,
  // so 2 does not count as on.
  for (const Json &flag : {Json(0), Json(2), Json(-1), Json("yes")}) {
    SCOPED_TRACE(flag.dump());
    t.run("UPDATE trusts SET auto_regenerate = ?, terms = 'kept' WHERE id = ?", {flag, id});
    create_beneficiary("Someone");
    EXPECT_EQ(stored(), "kept");
  }
  // A NULL flag counts as on, so besides 1 there is this second value that regenerates.
  t.run("UPDATE trusts SET auto_regenerate = NULL, terms = 'kept' WHERE id = ?", {id});
  create_beneficiary("Another");
  EXPECT_EQ(stored(), "Beneficiaries: {{BENEFICIARY_LIST}}\n\n");
}

TEST_F(TermsRegeneration, FailedGenerationKeepsTermsAndIsLogged) {
  // Generation now fails because the configuration row is gone, while the trust itself is still
  // there to take the new record.
  t.run("DELETE FROM trust_clause_configs WHERE trust_id = ?", {id});
  t.run("UPDATE trusts SET terms = 'kept' WHERE id = ?", {id});
  std::string logged;
  std::string created = create_beneficiary_logged("Ann", logged);
  // The reply is the id of the new record, so the create succeeded although the regeneration it
  // set off did not.
  EXPECT_EQ(created.size(), 36u);
  EXPECT_EQ(stored(), "kept");
  // The log line is the only sign of the failure here, so it has to name both the trust and the
  // cause.
  EXPECT_NE(logged.find("Terms regeneration failed for trust " + id + ": Query returned no rows"),
            std::string::npos)
      << logged;
  // Deleting a record of that trust also succeeds and keeps the terms.
  EXPECT_EQ(
      t.call("delete_entity", {{"entityType", "beneficiary"}, {"id", created}, {"trustId", id}}),
      "null");
  EXPECT_EQ(stored(), "kept");
}

// A stored configuration nested too deep is refused by every reader: record changes still
// succeed (the refusal is logged), the terms commands answer it as their error.
TEST_F(TermsRegeneration, ConfigurationNestedTooDeepIsRefusedNotFollowed) {
  // Stored before the writers checked what they store: the writers refuse it now.
  const std::string deep = std::string(130000, '[') + std::string(130000, ']');
  // Stores the text without the check the save commands make, which lets the readers meet a
  // document far beyond the 512-level limit.
  t.set_config(id, deep);
  t.run("UPDATE trusts SET terms = 'kept' WHERE id = ?", {id});
  std::string logged;
  std::string created = create_beneficiary_logged("Ann", logged);
  EXPECT_EQ(created.size(), 36u);
  EXPECT_EQ(stored(), "kept");
  EXPECT_NE(
      logged.find("Terms regeneration failed for trust " + id + ": nested deeper than 512 levels"),
      std::string::npos)
      << logged;

  for (const char *command : {"generate_terms_command", "generate_terms_preview_command"}) {
    // When asked for the terms directly, the same refusal is the command's answer and not a log
    // line.
    EXPECT_EQ(t.call(command, {{"trustId", id}}), "ERR: nested deeper than 512 levels") << command;
  }
  // Listing the records does not depend on the configuration and still works.
  EXPECT_EQ(t.call("get_entities", {{"trustId", id}}).rfind("ERR", 0), std::string::npos);
  // A deep working copy is not moved into place: the configuration, the copy and the terms
  // stay as they were.
  t.set_config(id, "[]");
  t.run("INSERT INTO trust_clause_configs_temp (id, trust_id, clauses, created_at) "
        "VALUES ('copy', ?, ?, 'x')",
        {id, deep});
  EXPECT_EQ(t.call("flush_temp_to_final", {{"trustId", id}}),
            "ERR: Invalid clause configuration: nested deeper than 512 levels");
  // The final row still holds "[]" and the copy is still in its table, so the refused flush
  // neither replaced the one nor used up the other.
  EXPECT_EQ(t.text_column("SELECT clauses FROM trust_clause_configs WHERE trust_id = ?", id), "[]");
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM trust_clause_configs_temp"), 1);
  EXPECT_EQ(stored(), "kept");
}

// Every write of a configuration refuses what every reader refuses (and what would make the
// app's own backup refuse to import), with the reader's text; nothing is stored then. Any
// other text, JSON or not, is stored as given.
TEST(ClauseConfigCommands, WritesRefuseWhatNoReaderCouldRead) {
  TermsDb t;
  t.add_trust("t1");
  t.set_config("t1", "[]");
  const std::string prefix = "ERR: Invalid clause configuration: ";
  std::string deep_objects;
  // Each round opens an array and an object, so 513 rounds nest 1026 levels. Objects count towards
  // the limit as well as arrays.
  for (int i = 0; i < 513; ++i)
    deep_objects += "[{\"a\":";
  deep_objects += "1";
  for (int i = 0; i < 513; ++i)
    deep_objects += "}]";
  struct Case {
    std::string text;
    std::string error;
  };
  // 513 brackets is the first depth over the limit. 1e400 and -2E+999 lie outside the range of a
  // double, which ends near 1.8e308, and the message repeats the number as it was written.
  const Case refused[] = {
      {std::string(513, '[') + std::string(513, ']'), "nested deeper than 512 levels"},
      {deep_objects, "nested deeper than 512 levels"},
      {R"([{"clause_id":"trust_declaration","is_included":true,"order":1e400}])",
       "number out of range: 1e400"},
      {R"([{"custom_text":null,"order":-2E+999}])", "number out of range: -2E+999"},
  };
  for (const auto &c : refused) {
    SCOPED_TRACE(c.error);
    // Both the final and the temporary save must refuse with the same text, so a working copy
    // cannot take in what the final table would not.
    for (const char *command : {"save_trust_clause_configs", "save_temp_clause_configs"}) {
      EXPECT_EQ(t.call(command, {{"trustId", "t1"}, {"clauses", c.text}}), prefix + c.error)
          << command;
    }
  }
  // The final row keeps its earlier value and the temporary table stays empty, so a refusal comes
  // before anything is written.
  EXPECT_EQ(t.text_column("SELECT clauses FROM trust_clause_configs WHERE trust_id = ?", "t1"),
            "[]");
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM trust_clause_configs_temp"), 0);

  // The accepted side of the same limits: exactly 512 levels, the largest finite double, and
  // 1e-400, which is too small for a double and not out of range. Text that is not JSON at all
  // passes too.
  for (const std::string &accepted :
       {std::string(512, '[') + std::string(512, ']'),
        std::string(R"([{"order":1.7976931348623157e308},{"order":1e-400}])"),
        std::string("not json")}) {
    // The nested text is 1024 characters long, so the trace shows only its start.
    SCOPED_TRACE(accepted.substr(0, 40));
    EXPECT_EQ(t.call("save_trust_clause_configs", {{"trustId", "t1"}, {"clauses", accepted}}),
              "null");
    EXPECT_EQ(t.text_column("SELECT clauses FROM trust_clause_configs WHERE trust_id = ?", "t1"),
              accepted);
    EXPECT_EQ(t.call("save_temp_clause_configs", {{"trustId", "t1"}, {"clauses", accepted}}),
              "null");
  }
}

TEST(CheckAndRegenerate, ReportsOnlyFlagAndStoreFailures) {
  TermsDb t;
  // The flag is read from the trust's row, so an unknown trust is reported to the caller.
  auto missing = services::check_and_regenerate(t.conn(), "nobody");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Query returned no rows");

  t.add_trust("t1");
  // A failed generation is not reported through the result. The two checks below show that it also
  // leaves the terms and the stamp alone.
  EXPECT_TRUE(services::check_and_regenerate(t.conn(), "t1")); // no configuration: success
  EXPECT_EQ(t.text_column("SELECT terms FROM trusts WHERE id = 't1'"), std::nullopt);
  EXPECT_EQ(t.text_column("SELECT updated_at FROM trusts WHERE id = 't1'"), kOldStamp);

  t.set_config("t1", "[]");
  EXPECT_TRUE(services::check_and_regenerate(t.conn(), "t1"));
  // An empty array generates empty text. That is a success, so it is stored in place of NULL and
  // the stamp moves.
  EXPECT_EQ(t.text_column("SELECT terms FROM trusts WHERE id = 't1'"), "");
  EXPECT_NE(t.text_column("SELECT updated_at FROM trusts WHERE id = 't1'"), kOldStamp);

  // 4294967296 is 2^32 and does not fit 32 bits. Cut down to them it would read as 0, meaning off,
  // and the call would succeed; instead the flag is reported as unreadable.
  t.run("UPDATE trusts SET auto_regenerate = 4294967296 WHERE id = 't1'");
  EXPECT_FALSE(services::check_and_regenerate(t.conn(), "t1"));
}

} // namespace
} // namespace vellacorde::testing
