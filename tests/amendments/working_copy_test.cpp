/*
 * Follows a clause configuration from working copy to final form. Each save adds a row to
 * trust_clause_configs_temp, reads answer with the newest one, and a flush moves that one into
 * trust_clause_configs and removes the trust's copies. Depending on the trust's flag and on the
 * moved text, the flush also regenerates the terms and stamps updated_at. The tests drive this
 * through commands and check the tables with SQL.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "amendment_fixture.hpp"

namespace vellacorde::testing {
namespace {

constexpr std::int64_t kMay2024 = 1714521600;
constexpr const char *kOldStamp = "2020-01-01T00:00:00.000000+00:00";
constexpr const char *kMay2024Text = "2024-05-01T00:00:00.000000+00:00";

// One included clause with its own wording: generating it needs no template.
std::string config_with(const std::string &wording) {
  // Doubled braces are fmt's escape for literal ones. The wording is pasted into the JSON as it
  // is, so it must not contain quotes or backslashes.
  return fmt::format(R"([{{"clause_id":"own","is_included":true,"custom_text":"{}","order":1}}])",
                     wording);
}

class WorkingCopyTest : public AmendmentTest {
protected:
  // Starts from '[]' and 'stored terms', which differ from what a successful flush writes in these
  // tests, so an unwanted write shows up.
  void add_trust_with_config(const std::string &id, const std::string &auto_regenerate = "1") {
    add_trust(id, auto_regenerate);
    t.exec("INSERT INTO trust_clause_configs (trust_id, clauses) VALUES ('" + id + "', '[]')");
    t.exec("UPDATE trusts SET terms = 'stored terms' WHERE id = '" + id + "'");
  }
  std::string save(const std::string &trust_id, const std::string &clauses) {
    return t.call("save_temp_clause_configs", {{"trustId", trust_id}, {"clauses", clauses}});
  }
  std::string config(const std::string &trust_id) {
    return text_of("SELECT clauses FROM trust_clause_configs WHERE trust_id = '" + trust_id + "'");
  }
  std::string trust_column(const std::string &column) {
    return text_of("SELECT " + column + " FROM trusts WHERE id = 't1'");
  }
};

TEST_F(WorkingCopyTest, TrustWithoutCopiesChangesNothing) {
  add_trust_with_config("t1");
  EXPECT_EQ(t.call("check_temp_exists", {{"trustId", "t1"}}), "false");
  EXPECT_EQ(t.call("get_temp_clause_configs", {{"trustId", "t1"}}), R"("{\"clauses\":null}")");
  // Having nothing to move is a success, and it skips regeneration too, even though the flag is
  // on.
  EXPECT_EQ(t.call("flush_temp_to_final", {{"trustId", "t1"}}), "null");
  EXPECT_EQ(config("t1"), "[]");
  EXPECT_EQ(trust_column("terms"), "stored terms");
  EXPECT_EQ(trust_column("updated_at"), kOldStamp);
}

TEST_F(WorkingCopyTest, NewestCopyIsReadAndMovedWithRegeneration) {
  add_trust_with_config("t1");
  add_trust_with_config("t2");
  pin_clock(kMay2024);
  EXPECT_EQ(save("t1", config_with("Earlier.")), "null");
  EXPECT_EQ(save("t2", config_with("Other trust.")), "null");
  pin_clock(kMay2024 + 5);
  EXPECT_EQ(save("t1", config_with("Tie one.")), "null");
  EXPECT_EQ(save("t1", config_with("Later.")), "null"); // same time: the later save counts

  EXPECT_EQ(t.call("check_temp_exists", {{"trustId", "t1"}}), "true");
  // The inner dump builds the object's text and the outer one quotes it as a reply string. clauses
  // is itself a string, so its quotes end up escaped twice.
  EXPECT_EQ(t.call("get_temp_clause_configs", {{"trustId", "t1"}}),
            Json(Json{{"clauses", config_with("Later.")}}.dump()).dump());
  // Saving adds a row and does not replace the earlier one, so all three saves are still there.
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM trust_clause_configs_temp WHERE trust_id = 't1'"), 3);

  // A minute after the first save, so the 00:01:00 stamp can only come from the flush and not from
  // a save at 00:00:00 or 00:00:05.
  pin_clock(kMay2024 + 60);
  EXPECT_EQ(t.call("flush_temp_to_final", {{"trustId", "t1"}}), "null");
  EXPECT_EQ(config("t1"), config_with("Later."));
  // All three copies of t1 are gone, not just the newest that was moved, while the copy of t2
  // stays.
  EXPECT_EQ(t.call("check_temp_exists", {{"trustId", "t1"}}), "false");
  EXPECT_EQ(t.call("check_temp_exists", {{"trustId", "t2"}}), "true");
  EXPECT_EQ(trust_column("terms"), "Later.\n\n");
  EXPECT_EQ(trust_column("updated_at"), "2024-05-01T00:01:00.000000+00:00");
}

TEST_F(WorkingCopyTest, RegenerationFollowsTheTrustsFlag) {
  struct Case {
    const char *flag;
    bool regenerates;
  };
  // 2 counts as off, so the flag is not a plain non-zero test, and NULL counts as on.
  for (const Case c : {Case{"0", false}, Case{"2", false}, Case{"NULL", true}}) {
    SCOPED_TRACE(c.flag);
    // Clears the previous case so that t1 can be added again. The copies need no delete because
    // the flush has removed them.
    t.exec("DELETE FROM trust_clause_configs");
    t.exec("DELETE FROM trusts");
    add_trust_with_config("t1", c.flag);
    pin_clock(kMay2024);
    save("t1", config_with("Moved."));
    EXPECT_EQ(t.call("flush_temp_to_final", {{"trustId", "t1"}}), "null");
    // The move happens whatever the flag says; only the terms and updated_at depend on it.
    EXPECT_EQ(config("t1"), config_with("Moved."));
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM trust_clause_configs_temp"), 0);
    EXPECT_EQ(trust_column("terms"), c.regenerates ? "Moved.\n\n" : "stored terms");
    EXPECT_EQ(trust_column("updated_at"), c.regenerates ? kMay2024Text : kOldStamp);
  }
}

TEST_F(WorkingCopyTest, MoveCreatesAMissingConfigurationRow) {
  // Plain add_trust leaves out the configuration row, so the flush has to insert one instead of
  // updating it.
  add_trust("t1");
  save("t1", config_with("Fresh."));
  EXPECT_EQ(t.call("flush_temp_to_final", {{"trustId", "t1"}}), "null");
  EXPECT_EQ(config("t1"), config_with("Fresh."));
  EXPECT_EQ(trust_column("terms"), "Fresh.\n\n");
}

TEST_F(WorkingCopyTest, CopyThatIsNotAnArrayIsStoredButLeavesTheTerms) {
  add_trust_with_config("t1");
  // Neither saving nor moving demands valid JSON. Only regeneration needs an array, and without
  // one the terms and updated_at stay as they were.
  EXPECT_EQ(save("t1", "{not json"), "null");
  EXPECT_EQ(t.call("get_temp_clause_configs", {{"trustId", "t1"}}),
            R"("{\"clauses\":\"{not json\"}")");
  EXPECT_EQ(t.call("flush_temp_to_final", {{"trustId", "t1"}}), "null");
  EXPECT_EQ(config("t1"), "{not json");
  EXPECT_EQ(trust_column("terms"), "stored terms");
  EXPECT_EQ(trust_column("updated_at"), kOldStamp);
}

TEST_F(WorkingCopyTest, SavingForAnUnknownTrustFailsAndStoresNothing) {
  EXPECT_EQ(save("missing", "[]"), "ERR: FOREIGN KEY constraint failed");
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM trust_clause_configs_temp"), 0);
}

TEST_F(WorkingCopyTest, FailedRemovalOfTheCopiesLeavesTheConfigurationAsItWas) {
  add_trust_with_config("t1");
  save("t1", config_with("Never lands."));
  // Makes the flush fail while it removes the copies. The configuration must still read '[]'
  // afterwards, so both writes have to stand or fall together.
  t.exec("CREATE TEMP TRIGGER refuse BEFORE DELETE ON trust_clause_configs_temp BEGIN SELECT "
         "RAISE(ABORT, 'injected failure'); END");
  EXPECT_EQ(t.call("flush_temp_to_final", {{"trustId", "t1"}}), "ERR: injected failure");
  EXPECT_EQ(config("t1"), "[]");
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM trust_clause_configs_temp"), 1);
  EXPECT_EQ(trust_column("terms"), "stored terms");
  // The failed flush must also end its transaction, or later statements on this connection would
  // run inside it.
  EXPECT_FALSE(t.conn().in_transaction());
}

TEST_F(WorkingCopyTest, PoisonedLockRefusesEveryCommand) {
  add_trust_with_config("t1");
  save("t1", config_with("Waiting."));
  t.poison();
  for (const char *command : {"check_temp_exists", "get_temp_clause_configs",
                              "save_temp_clause_configs", "flush_temp_to_final"}) {
    EXPECT_EQ(t.call(command, {{"trustId", "t1"}, {"clauses", "[]"}}),
              "ERR: poisoned lock: another task failed inside")
        << command;
  }
  t.reopen();
  EXPECT_EQ(config("t1"), "[]");
  // One copy left shows that the refused save added none and the refused flush removed none.
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM trust_clause_configs_temp"), 1);
}

} // namespace
} // namespace vellacorde::testing
