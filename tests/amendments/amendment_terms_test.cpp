/*
 * Checks how amendment clauses travel into a trust's terms: they are listed, switched in or out,
 * rendered by the generator, dropped when their amendment goes, and copied into a global template.
 * The tests send commands by name and compare the exact replies, where "null" is success without a
 * value and "ERR: " opens a failure. Where a reply would not show the effect, they read the stored
 * rows with SQL.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "amendment_fixture.hpp"

namespace vellacorde::testing {
namespace {

// 2024-05-01T00:00:00Z in Unix seconds.
constexpr std::int64_t kMay2024 = 1714521600;

// Amendments come newest first, the clauses within one in the order they were added. Second is ten
// seconds younger than First, so s1 and s2 precede f1 and f2, although f2 was added before s2.
TEST_F(AmendmentTest, ClauseListingOrdersByAmendmentThenClauseAndNamesTheAmendment) {
  add_trust("t1");
  add_trust("t2");
  EXPECT_EQ(t.call("get_amendment_clauses_for_terms", {{"trustId", "t1"}}), "\"[]\"");

  pin_clock(kMay2024);
  std::string first = create_amendment("t1", "First").at("id");
  Json f1 = add_clause(first, "f1");
  pin_clock(kMay2024 + 10);
  std::string second = create_amendment("t1", "Second").at("id");
  Json s1 = add_clause(second, "s1");
  Json f2 = add_clause(first, "f2", true);
  Json s2 = add_clause(second, "s2"); // same time as s1 and f2: added order decides
  add_clause(create_amendment("t2", "Elsewhere").at("id"), "other trust");

  Json listing = call_json_text("get_amendment_clauses_for_terms", {{"trustId", "t1"}});
  // The reply to adding a clause has no amendment_name, so the expected entry is a copy of that
  // reply plus the name.
  auto entry = [](Json clause, const char *name) {
    clause["amendment_name"] = name;
    return clause;
  };
  EXPECT_EQ(listing, Json::array({entry(s1, "Second"), entry(s2, "Second"), entry(f1, "First"),
                                  entry(f2, "First")}));
  // The entries are free objects: keys sorted, amendment_name in its place.
  std::string raw =
      t.call_json("get_amendment_clauses_for_terms", {{"trustId", "t1"}}).get<std::string>();
  // rfind from position 0 can only match at the start, which makes this a prefix test.
  EXPECT_EQ(raw.rfind(R"([{"action":"add","amendment_id":")", 0), 0u);
  EXPECT_NE(raw.find(R"(","amendment_name":"Second","clause_id":"","created_at":")"),
            std::string::npos);
}

// One unreadable row fails the whole listing, whereas get_amendment_detail leaves such a clause
// out. The message names the trust as add_trust stored it and counts columns from zero.
TEST_F(AmendmentTest, ClauseListingFailsOnAnUnreadableRow) {
  add_trust("t1");
  std::string id = create_amendment("t1", "A").at("id");
  add_clause(id, "fine");
  t.exec("INSERT INTO amendment_clauses (id, amendment_id, clause_id, action, new_text, "
         "created_at) VALUES ('broken', '" +
         id + "', '', 'add', NULL, 'z')");
  EXPECT_EQ(t.call("get_amendment_clauses_for_terms", {{"trustId", "t1"}}),
            "ERR: Could not read a record of trust \"Trust t1\": Invalid column type Null at "
            "index: 5, name: new_text");
}

TEST_F(AmendmentTest, ToggleSetsTheFlagAndIgnoresUnknownClauses) {
  add_trust("t1");
  std::string clause = add_clause(create_amendment("t1", "A").at("id"), "w").at("id");
  auto listed_flag = [&] {
    return call_json_text("get_amendment_clauses_for_terms", {{"trustId", "t1"}})[0].at(
        "is_included_in_terms");
  };
  EXPECT_EQ(
      t.call("toggle_amendment_clause_in_terms", {{"clauseId", clause}, {"isIncluded", true}}),
      "null");
  EXPECT_EQ(listed_flag(), true);
  EXPECT_EQ(
      t.call("toggle_amendment_clause_in_terms", {{"clauseId", clause}, {"isIncluded", false}}),
      "null");
  EXPECT_EQ(listed_flag(), false);
  // An unknown clause id still replies null, while leaving out isIncluded, as below, is an error.
  EXPECT_EQ(
      t.call("toggle_amendment_clause_in_terms", {{"clauseId", "missing"}, {"isIncluded", true}}),
      "null");
  EXPECT_EQ(t.call("toggle_amendment_clause_in_terms", {{"clauseId", clause}}),
            "ERR: invalid args `isIncluded` for command `toggle_amendment_clause_in_terms`: "
            "command toggle_amendment_clause_in_terms missing required key isIncluded");
}

// The base text is there throughout; the amendment's block, headed by its name, comes and goes
// with the flag. The clause starts excluded because add_clause defaults included to false.
TEST_F(AmendmentTest, IncludedClauseAppearsInGeneratedTermsUnderItsAmendmentName) {
  add_trust("t1");
  t.exec("INSERT INTO trust_clause_configs (trust_id, clauses) VALUES ('t1', "
         "'[{\"clause_id\":\"own\",\"is_included\":true,\"custom_text\":\"Base.\",\"order\":1}]')");
  std::string amendment = create_amendment("t1", "First Amendment").at("id");
  std::string clause = add_clause(amendment, "New wording.").at("id");
  // The command replies with a JSON string, so the expected text goes through dump() to gain the
  // quotes and escaped line breaks.
  EXPECT_EQ(t.call("generate_terms_command", {{"trustId", "t1"}}), Json("Base.\n\n").dump());

  t.call("toggle_amendment_clause_in_terms", {{"clauseId", clause}, {"isIncluded", true}});
  EXPECT_EQ(t.call("generate_terms_command", {{"trustId", "t1"}}),
            Json("Base.\n\n\n--- Amendment: First Amendment ---\n\nNew wording.\n\n").dump());

  t.call("toggle_amendment_clause_in_terms", {{"clauseId", clause}, {"isIncluded", false}});
  EXPECT_EQ(t.call("generate_terms_command", {{"trustId", "t1"}}), Json("Base.\n\n").dump());
}

// The stored terms lose a deleted amendment's clause at once, as after any other change that
// feeds them; a trust that regenerates nothing by itself keeps its text.
TEST_F(AmendmentTest, DeletingAnAmendmentRegeneratesTheStoredTerms) {
  const std::string with_clause =
      "Base.\n\n\n--- Amendment: First Amendment ---\n\nNew wording.\n\n";
  // The value is both auto_regenerate and the end of the trust id: t1 regenerates, t0 does not.
  for (const char *regenerates : {"1", "0"}) {
    SCOPED_TRACE(regenerates);
    const std::string trust = std::string("t") + regenerates;
    add_trust(trust, regenerates);
    t.exec("INSERT INTO trust_clause_configs (trust_id, clauses) VALUES ('" + trust +
           "', '[{\"clause_id\":\"own\",\"is_included\":true,\"custom_text\":\"Base.\","
           "\"order\":1}]')");
    std::string amendment = create_amendment(trust, "First Amendment").at("id");
    add_clause(amendment, "New wording.", /*included=*/true);
    // Both trusts start from text that includes the clause, so a change to plain "Base." after the
    // delete shows a regeneration, and t0 has something to keep.
    ASSERT_EQ(t.call("update_trust_terms", {{"trustId", trust}, {"terms", with_clause}}), "null");

    EXPECT_EQ(t.call("delete_amendment", {{"amendmentId", amendment}}), "null");
    EXPECT_EQ(text_of("SELECT terms FROM trusts WHERE id = '" + trust + "'"),
              std::string(regenerates) == "1" ? "Base.\n\n" : with_clause);
  }
  EXPECT_EQ(t.call("delete_amendment", {{"amendmentId", "never-existed"}}), "null");
}

TEST_F(AmendmentTest, PromotionWritesOneTemplateThatOutlivesItsAmendment) {
  add_trust("t1");
  std::string amendment = create_amendment("t1", "First Amendment").at("id");
  // A fixed id, inserted by SQL, makes the template's id predictable: amendment_global_ followed
  // by the clause id with its hyphens turned into underscores.
  const std::string clause = "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d";
  t.exec("INSERT INTO amendment_clauses (id, amendment_id, clause_id, action, new_text, "
         "created_at, is_included_in_terms) VALUES ('" +
         clause + "', '" + amendment + "', '', 'add', 'Promoted wording.', 'x', 0)");

  for (int round = 0; round < 2; ++round)
    EXPECT_EQ(t.call("promote_amendment_clause_to_global", {{"clauseId", clause}}), "null");
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM templates WHERE type = 'amendment'"), 1);
  // In SQL, joining with || gives NULL if any part is NULL, so this one comparison also shows that
  // none of the joined columns is NULL. The empty field is required_fields, and the closing 11 is
  // the two IS NULL tests, each giving 1.
  EXPECT_EQ(text_of("SELECT id || '|' || name || '|' || description || '|' || type || '|' || "
                    "default_terms || '|' || required_fields || '|' || category || '|' || "
                    "trust_type || '|' || (clauses IS NULL) || (state_variations IS NULL) "
                    "FROM templates WHERE type = 'amendment'"),
            "amendment_global_a1b2c3d4_e5f6_4a7b_8c9d_0e1f2a3b4c5d|Amendment: First Amendment|"
            "Global clause from 'First Amendment'|amendment|Promoted wording.||amendment|all|11");

  // A second promotion after the wording changed leaves the template as it was.
  t.exec("UPDATE amendment_clauses SET new_text = 'Changed.'");
  EXPECT_EQ(t.call("promote_amendment_clause_to_global", {{"clauseId", clause}}), "null");
  EXPECT_EQ(text_of("SELECT default_terms FROM templates WHERE type = 'amendment'"),
            "Promoted wording.");

  EXPECT_EQ(t.call("delete_amendment", {{"amendmentId", amendment}}), "null");
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM templates WHERE id = "
                     "'amendment_global_a1b2c3d4_e5f6_4a7b_8c9d_0e1f2a3b4c5d'"),
            1);
  // The clause went with its amendment, so nothing is left to promote, though the template made
  // from it stays.
  EXPECT_EQ(t.call("promote_amendment_clause_to_global", {{"clauseId", clause}}),
            "ERR: Query returned no rows");
}

} // namespace
} // namespace vellacorde::testing
