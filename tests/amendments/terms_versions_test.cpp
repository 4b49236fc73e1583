/*
 * Exercises the commands that list, show and restore the stored versions of a trust's terms. The
 * tests plant rows with plain SQL through add_version, run a command through t.call and compare
 * its whole reply text, which starts with "ERR: " on failure. Effects of a revert are then read
 * back from the trusts table, so a refused command is also shown to have written nothing.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "amendment_fixture.hpp"

namespace vellacorde::testing {
namespace {

// 2024-05-01T00:00:00 UTC in Unix seconds, the time the revert test expects to find in updated_at.
constexpr std::int64_t kMay2024 = 1714521600;
constexpr const char *kOldStamp = "2020-01-01T00:00:00.000000+00:00";

class TermsVersionTest : public AmendmentTest {
protected:
  // number, amendment and created_at go into the SQL without quotes, so callers pass whole
  // literals such as NULL or 'amend-1' with its quotes. The other values are quoted here and must
  // not contain a single quote.
  void add_version(const std::string &id, const std::string &trust_id, const std::string &number,
                   const std::string &text, const std::string &amendment = "NULL",
                   const std::string &created_at = "'2023-01-01'") {
    t.exec(fmt::format("INSERT INTO terms_versions (id, trust_id, version_number, terms_text, "
                       "generated_from_amendment_id, created_at) VALUES ('{}', '{}', {}, '{}', "
                       "{}, {})",
                       id, trust_id, number, text, amendment, created_at));
  }
};

TEST_F(TermsVersionTest, ListsHighestNumberFirstInDeclaredKeyOrder) {
  add_trust("t1");
  add_trust("t2");
  EXPECT_EQ(t.call("get_terms_versions", {{"trustId", "t1"}}), "\"[]\"");

  // Inserted as 1, 3, 2, so neither insertion order nor its reverse gives the expected 3, 2, 1.
  add_version("v1", "t1", "1", "one");
  add_version("v3", "t1", "3", "three", "'amend-1'");
  add_version("v2", "t1", "2", "two");
  // Number 9 would head the list if the rows were not filtered by trust.
  add_version("x9", "t2", "9", "other trust");
  // The replies are compared as text, so key order counts. The command answers with a string
  // holding JSON, hence the outer dump that quotes and escapes it.
  EXPECT_EQ(
      t.call("get_terms_versions", {{"trustId", "t1"}}),
      Json(std::string(R"([{"id":"v3","trust_id":"t1","version_number":3,"terms_text":"three",)"
                       R"("generated_from_amendment_id":"amend-1","created_at":"2023-01-01"},)"
                       R"({"id":"v2","trust_id":"t1","version_number":2,"terms_text":"two",)"
                       R"("generated_from_amendment_id":null,"created_at":"2023-01-01"},)"
                       R"({"id":"v1","trust_id":"t1","version_number":1,"terms_text":"one",)"
                       R"("generated_from_amendment_id":null,"created_at":"2023-01-01"}])"))
          .dump());
  EXPECT_EQ(t.call("get_version_detail", {{"versionId", "v2"}}),
            Json(std::string(R"({"id":"v2","trust_id":"t1","version_number":2,)"
                             R"("terms_text":"two","generated_from_amendment_id":null,)"
                             R"("created_at":"2023-01-01"})"))
                .dump());
  EXPECT_EQ(t.call("get_version_detail", {{"versionId", "missing"}}),
            "ERR: Query returned no rows");
}

TEST_F(TermsVersionTest, UnreadableRowsFailTheWholeRead) {
  add_trust("t1");
  add_trust("t2");
  add_version("ok", "t1", "1", "fine");
  // One row without a date makes the list fail, although version 1 of the same trust is readable.
  // Index 5 counts from zero: created_at is the sixth column.
  add_version("nodate", "t1", "2", "no date", "NULL", "NULL");
  // 4294967296 is 2^32, one more than 32 bits can hold. It belongs to t2 so that the list of t1
  // fails only over the missing date.
  add_version("huge", "t2", "4294967296", "too big");
  EXPECT_EQ(t.call("get_terms_versions", {{"trustId", "t1"}}),
            "ERR: Invalid column type Null at index: 5, name: created_at");
  EXPECT_EQ(t.call("get_version_detail", {{"versionId", "nodate"}}),
            "ERR: Invalid column type Null at index: 5, name: created_at");
  EXPECT_EQ(t.call("get_version_detail", {{"versionId", "huge"}}),
            "ERR: Integer 4294967296 out of range at index 2");
}

TEST_F(TermsVersionTest, RevertWritesTheTermsAndStampsTheTrust) {
  add_trust("t1");
  add_version("v1", "t1", "1", "Restored text.");
  pin_clock(kMay2024);
  EXPECT_EQ(t.call("revert_to_version", {{"trustId", "t1"}, {"versionId", "v1"}}),
            "\"Restored text.\"");
  EXPECT_EQ(text_of("SELECT terms FROM trusts WHERE id = 't1'"), "Restored text.");
  EXPECT_EQ(text_of("SELECT updated_at FROM trusts WHERE id = 't1'"),
            "2024-05-01T00:00:00.000000+00:00");
}

TEST_F(TermsVersionTest, RevertRefusesAVersionOfAnotherTrustOrNoVersion) {
  add_trust("t1");
  add_trust("t2");
  // Without a WHERE clause both trusts get these terms, so the final count of 2 shows that neither
  // was touched.
  t.exec("UPDATE trusts SET terms = 'mine'");
  add_version("theirs", "t2", "1", "Their text.");
  for (const char *version : {"theirs", "missing"}) {
    EXPECT_EQ(t.call("revert_to_version", {{"trustId", "t1"}, {"versionId", version}}),
              "ERR: Query returned no rows")
        << version;
  }
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM trusts WHERE terms = 'mine' AND updated_at = '" +
                     std::string(kOldStamp) + "'"),
            2);
}

TEST_F(TermsVersionTest, PoisonedLockRefusesEveryCommand) {
  add_trust("t1");
  add_version("v1", "t1", "1", "text");
  t.poison();
  for (const char *command : {"get_terms_versions", "get_version_detail", "revert_to_version"}) {
    EXPECT_EQ(t.call(command, {{"trustId", "t1"}, {"versionId", "v1"}}),
              "ERR: poisoned lock: another task failed inside")
        << command;
  }
  // Terms that are still NULL show that the refused revert did not write "text".
  t.reopen();
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM trusts WHERE terms IS NULL"), 1);
}

} // namespace
} // namespace vellacorde::testing
