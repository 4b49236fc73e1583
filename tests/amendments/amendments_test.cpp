/*
 * Exercises the commands that create, list, count, change and delete amendments, with the clauses
 * and signatures under them. Tests pin the clock and compare whole reply strings, which fixes key
 * order as well as values, then query the tables for what was stored. Some replies are JSON
 * objects, others are strings that hold JSON text, which call_json_text parses twice. The last two
 * tests break a delete halfway and poison the lock, to show that refused commands leave the data
 * as it was.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "amendment_fixture.hpp"

namespace vellacorde::testing {
namespace {

constexpr std::int64_t kMay2024 = 1714521600; // 2024-05-01T00:00:00Z
// Must change together with kMay2024: this is the same instant as to_rfc3339 prints it, zero
// microseconds included.
constexpr const char *kMay2024Text = "2024-05-01T00:00:00.000000+00:00";

TEST_F(AmendmentTest, EmptyTrustListsAndCountsNothing) {
  add_trust("t1");
  EXPECT_EQ(t.call("get_amendments", {{"trustId", "t1"}}), "\"[]\"");
  EXPECT_EQ(t.call("get_amendment_count", {{"trustId", "t1"}}), "0");
  // A trust that does not exist counts zero rather than failing, so the count cannot tell it from
  // an empty one.
  EXPECT_EQ(t.call("get_amendment_count", {{"trustId", "no-such-trust"}}), "0");
}

// The two replies differ in shape: create answers an object with its keys in alphabetical order,
// the list a string whose objects run id, trust_id, name and so on. Comparing raw text catches a
// change of order that a comparison of parsed values may hide.
TEST_F(AmendmentTest, CreateRepliesSortedWhileListKeepsDeclaredOrder) {
  add_trust("t1");
  pin_clock(kMay2024);
  std::string reply = t.call("create_amendment", {{"trustId", "t1"},
                                                  {"name", "First Amendment"},
                                                  {"description", nullptr},
                                                  {"effectiveDate", "2024-06-01"}});
  // The id is new on each run, so it is taken from the reply and put back into the expected text.
  // In the fmt patterns a doubled brace prints one brace.
  std::string id = Json::parse(reply).at("id").get<std::string>();
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(reply,
            fmt::format(R"({{"created_at":"{}","description":null,)"
                        R"("effective_date":"2024-06-01","id":"{}","name":"First Amendment",)"
                        R"("status":"draft","trust_id":"t1","updated_at":null}})",
                        kMay2024Text, id));
  EXPECT_EQ(text_of("SELECT created_at FROM amendments"), kMay2024Text);

  EXPECT_EQ(t.call("get_amendments", {{"trustId", "t1"}}),
            Json(fmt::format(R"([{{"id":"{}","trust_id":"t1","name":"First Amendment",)"
                             R"("description":null,"effective_date":"2024-06-01",)"
                             R"("status":"draft","created_at":"{}","updated_at":null}}])",
                             id, kMay2024Text))
                .dump());
  EXPECT_EQ(t.call("get_amendment_count", {{"trustId", "t1"}}), "1");
}

// Newest first holds for equal times as well: the two ties share one created_at, and the one
// inserted later leads. The expected order is thus Tie second, Tie first, Older, and the amendment
// of t2 is absent.
TEST_F(AmendmentTest, ListIsNewestFirstAndEqualTimesKeepInsertionOrder) {
  add_trust("t1");
  add_trust("t2");
  pin_clock(kMay2024);
  std::string older = create_amendment("t1", "Older").at("id");
  create_amendment("t2", "Other trust");
  pin_clock(kMay2024 + 60);
  std::string tie_first = create_amendment("t1", "Tie first").at("id");
  std::string tie_second = create_amendment("t1", "Tie second").at("id");

  Json list = call_json_text("get_amendments", {{"trustId", "t1"}});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].at("id"), tie_second);
  EXPECT_EQ(list[1].at("id"), tie_first);
  EXPECT_EQ(list[2].at("id"), older);
}

TEST_F(AmendmentTest, ForeignKeysRefuseUnknownParentsAndStoreNothing) {
  add_trust("t1");
  EXPECT_EQ(t.call("create_amendment", {{"trustId", "missing"}, {"name", "X"}}),
            "ERR: FOREIGN KEY constraint failed");
  EXPECT_EQ(t.call("add_amendment_clause",
                   {{"amendmentId", "missing"}, {"action", "add"}, {"newText", "w"}}),
            "ERR: FOREIGN KEY constraint failed");
  EXPECT_EQ(t.call("add_amendment_signature", {{"amendmentId", "missing"},
                                               {"signerName", "A"},
                                               {"signerType", "grantor"},
                                               {"signedDate", "2024-05-01"}}),
            "ERR: FOREIGN KEY constraint failed");
  // Counts cannot be negative, so a sum of zero means each of the three tables is empty.
  EXPECT_EQ(t.scalar("SELECT (SELECT COUNT(*) FROM amendments) + (SELECT COUNT(*) FROM "
                     "amendment_clauses) + (SELECT COUNT(*) FROM amendment_signatures)"),
            0);
}

TEST_F(AmendmentTest, StatusChangesStampUpdateTimeAndAcceptAnyText) {
  add_trust("t1");
  std::string id = create_amendment("t1", "A").at("id");
  pin_clock(kMay2024);
  EXPECT_EQ(t.call("update_amendment_status", {{"amendmentId", id}, {"status", "signed"}}), "null");
  Json listed = call_json_text("get_amendments", {{"trustId", "t1"}})[0];
  EXPECT_EQ(listed.at("status"), "signed");
  EXPECT_EQ(listed.at("updated_at"), kMay2024Text);

  // Status is free text: withdrawn is stored as sent. An id that matches nothing still answers
  // null.
  EXPECT_EQ(t.call("update_amendment_status", {{"amendmentId", id}, {"status", "withdrawn"}}),
            "null");
  EXPECT_EQ(text_of("SELECT status FROM amendments"), "withdrawn");
  EXPECT_EQ(t.call("update_amendment_status", {{"amendmentId", "missing"}, {"status", "x"}}),
            "null");
}

TEST_F(AmendmentTest, ClauseReplyAndInclusionFlagDefault) {
  add_trust("t1");
  std::string amendment = create_amendment("t1", "A").at("id");
  pin_clock(kMay2024);
  // Absent and null both mean not included.
  for (bool send_null : {false, true}) {
    Json args = {{"amendmentId", amendment},
                 {"clauseId", "c-1"},
                 {"action", "add"},
                 {"originalText", "old"},
                 {"newText", "new wording"}};
    // The first pass leaves the key out, the second sends an explicit null; both replies must read
    // false.
    if (send_null)
      args["isIncludedInTerms"] = nullptr;
    std::string reply = t.call("add_amendment_clause", args);
    std::string id = Json::parse(reply).at("id");
    EXPECT_EQ(reply, fmt::format(R"({{"action":"add","amendment_id":"{}","clause_id":"c-1",)"
                                 R"("created_at":"{}","id":"{}","is_included_in_terms":false,)"
                                 R"("new_text":"new wording","original_text":"old"}})",
                                 amendment, kMay2024Text, id));
  }
  // One row per pass gives two; a NULL flag would not match "= 0" and would lower the count.
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM amendment_clauses WHERE is_included_in_terms = 0"), 2);
  EXPECT_EQ(add_clause(amendment, "in", true).at("is_included_in_terms"), true);
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM amendment_clauses WHERE is_included_in_terms = 1"), 1);
}

// The two omitted fields end differently: clause_id becomes an empty string, in the table too,
// while original_text stays null.
TEST_F(AmendmentTest, ClauseWithoutClauseIdIsStoredWithEmptyText) {
  add_trust("t1");
  std::string amendment = create_amendment("t1", "A").at("id");
  Json reply = t.call_json("add_amendment_clause",
                           {{"amendmentId", amendment}, {"action", "add"}, {"newText", "w"}});
  EXPECT_EQ(reply.at("clause_id"), "");
  EXPECT_EQ(reply.at("original_text"), nullptr);
  EXPECT_EQ(text_of("SELECT clause_id FROM amendment_clauses"), "");
}

TEST_F(AmendmentTest, SignatureReply) {
  add_trust("t1");
  std::string amendment = create_amendment("t1", "A").at("id");
  pin_clock(kMay2024);
  std::string reply = t.call("add_amendment_signature", {{"amendmentId", amendment},
                                                         {"signerName", "Ann Lee"},
                                                         {"signerType", "notary"},
                                                         {"signedDate", "2024-05-02"},
                                                         {"notes", "seal"}});
  std::string id = Json::parse(reply).at("id");
  EXPECT_EQ(reply, fmt::format(R"({{"amendment_id":"{}","created_at":"{}","id":"{}",)"
                               R"("notes":"seal","signed_date":"2024-05-02",)"
                               R"("signer_name":"Ann Lee","signer_type":"notary"}})",
                               amendment, kMay2024Text, id));
}

// The detail of an unknown amendment is an error, unlike a count for an unknown trust or a delete
// of an unknown amendment, which succeed.
TEST_F(AmendmentTest, DetailAssemblesAmendmentClausesAndSignaturesInAddedOrder) {
  add_trust("t1");
  EXPECT_EQ(t.call("get_amendment_detail", {{"amendmentId", "missing"}}),
            "ERR: Query returned no rows");

  pin_clock(kMay2024);
  Json amendment = create_amendment("t1", "A");
  std::string id = amendment.at("id");
  EXPECT_EQ(
      t.call("get_amendment_detail", {{"amendmentId", id}}),
      Json(fmt::format(R"({{"amendment":{},"clauses":[],"signatures":[]}})", amendment.dump()))
          .dump());

  // Identical times: the added order must still hold.
  Json c1 = add_clause(id, "one");
  Json c2 = add_clause(id, "two");
  Json c3 = add_clause(id, "three");
  Json s1 = add_signature(id, "Ann");
  Json s2 = add_signature(id, "Bob");
  // The ids are random and the times equal, so neither could give this order reliably. Whole
  // objects are compared, so the detail must also repeat each field of the add replies.
  Json detail = call_json_text("get_amendment_detail", {{"amendmentId", id}});
  EXPECT_EQ(detail.at("amendment"), amendment);
  EXPECT_EQ(detail.at("clauses"), Json::array({c1, c2, c3}));
  EXPECT_EQ(detail.at("signatures"), Json::array({s1, s2}));
}

TEST_F(AmendmentTest, DetailLeavesOutAClauseThatCannotBeRead) {
  add_trust("t1");
  std::string id = create_amendment("t1", "A").at("id");
  Json kept = add_clause(id, "kept");
  // A NULL new_text cannot be read as text. The detail drops that clause and still succeeds, while
  // get_amendment_clauses_for_terms fails on the same kind of row.
  t.exec("INSERT INTO amendment_clauses (id, amendment_id, clause_id, action, new_text, "
         "created_at) VALUES ('broken', '" +
         id + "', '', 'add', NULL, 'x')");
  Json detail = call_json_text("get_amendment_detail", {{"amendmentId", id}});
  EXPECT_EQ(detail.at("clauses"), Json::array({kept}));
}

TEST_F(AmendmentTest, DeleteRemovesEverythingAndSucceedsTwice) {
  add_trust("t1");
  std::string id = create_amendment("t1", "A").at("id");
  // A second amendment with its own clause shows that the delete is limited to one id: one
  // amendment and one clause must remain.
  std::string other = create_amendment("t1", "B").at("id");
  add_clause(id, "w");
  add_signature(id, "Ann");
  add_clause(other, "stays");

  EXPECT_EQ(t.call("delete_amendment", {{"amendmentId", id}}), "null");
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM amendments"), 1);
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM amendment_clauses"), 1);
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM amendment_signatures"), 0);
  EXPECT_EQ(t.call("delete_amendment", {{"amendmentId", id}}), "null");
  EXPECT_EQ(t.call("delete_amendment", {{"amendmentId", "never-existed"}}), "null");
}

TEST_F(AmendmentTest, FailedDeleteLeavesTheAmendmentWhole) {
  add_trust("t1");
  std::string id = create_amendment("t1", "A").at("id");
  add_clause(id, "w1");
  add_clause(id, "w2");
  // The signature is needed: SQLite fires a delete trigger once per deleted row, so without one
  // the first trigger would never run.
  add_signature(id, "Ann");
  std::string before = t.call("get_amendment_detail", {{"amendmentId", id}});

  // Each case refuses a later statement after the clauses are already gone.
  for (const char *table : {"amendment_signatures", "amendments"}) {
    SCOPED_TRACE(table);
    // RAISE(ABORT) undoes just the failing statement and leaves an open transaction open, so
    // getting the clauses back depends on the command rolling back.
    t.exec(fmt::format("CREATE TEMP TRIGGER refuse BEFORE DELETE ON {} BEGIN SELECT "
                       "RAISE(ABORT, 'injected failure'); END",
                       table));
    EXPECT_EQ(t.call("delete_amendment", {{"amendmentId", id}}), "ERR: injected failure");
    // The next round creates a trigger of the same name, which would fail if this one still stood.
    t.exec("DROP TRIGGER refuse");
    EXPECT_EQ(t.call("get_amendment_detail", {{"amendmentId", id}}), before);
    // A transaction left open would swallow later writes on this connection and make the next
    // BEGIN fail.
    EXPECT_FALSE(t.conn().in_transaction());
  }
  EXPECT_EQ(t.call("delete_amendment", {{"amendmentId", id}}), "null");
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM amendment_clauses"), 0);
}

TEST_F(AmendmentTest, PoisonedLockRefusesEveryCommandAndChangesNothing) {
  add_trust("t1");
  std::string amendment = create_amendment("t1", "A").at("id");
  std::string clause = add_clause(amendment, "w").at("id");
  t.poison();

  // Each command, reads included, gets the arguments it needs, so the poisoned lock is what
  // refuses it. A new amendment command belongs in this list.
  const std::pair<const char *, Json> calls[] = {
      {"get_amendments", {{"trustId", "t1"}}},
      {"get_amendment_count", {{"trustId", "t1"}}},
      {"create_amendment", {{"trustId", "t1"}, {"name", "B"}}},
      {"get_amendment_detail", {{"amendmentId", amendment}}},
      {"update_amendment_status", {{"amendmentId", amendment}, {"status", "signed"}}},
      {"delete_amendment", {{"amendmentId", amendment}}},
      {"add_amendment_clause", {{"amendmentId", amendment}, {"action", "add"}, {"newText", "x"}}},
      {"add_amendment_signature",
       {{"amendmentId", amendment},
        {"signerName", "A"},
        {"signerType", "grantor"},
        {"signedDate", "2024-05-01"}}},
      {"get_amendment_clauses_for_terms", {{"trustId", "t1"}}},
      {"toggle_amendment_clause_in_terms", {{"clauseId", clause}, {"isIncluded", true}}},
      {"promote_amendment_clause_to_global", {{"clauseId", clause}}},
  };
  for (const auto &[command, args] : calls)
    EXPECT_EQ(t.call(command, args), "ERR: poisoned lock: another task failed inside") << command;

  t.reopen(); // what is stored, as the next process finds it
  // Two amendments would mean the create went through, none that the delete did.
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM amendments"), 1);
  // Still one excluded clause: a successful add would make it two, a successful toggle zero.
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM amendment_clauses WHERE is_included_in_terms = 0"), 1);
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM amendment_signatures"), 0);
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM templates WHERE category = 'amendment'"), 0);
  EXPECT_EQ(text_of("SELECT status FROM amendments"), "draft");
}

} // namespace
} // namespace vellacorde::testing
