// Reading trust rows: every column in the column table's order, with the notarized flag of an
// older or damaged row read leniently.
#include <gtest/gtest.h>

#include "store/trust_rows.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde::store {
namespace {

TEST(TrustRows, AStoredTrustReadsBackAsWritten) {
  vellacorde::testing::TestDb t;
  Trust trust;
  trust.id = "t1";
  trust.name = "Family Trust";
  trust.type = "living";
  trust.created_at = "2026-01-01T00:00:00.000000+00:00";
  trust.updated_at = trust.created_at;
  trust.effective_date = "2026-02-02";
  trust.is_draft = true;
  trust.trust_settings = R"({"auto_regenerate":true})";
  trust.terms_notarized = true;
  ASSERT_TRUE(insert_trust(t.conn(), trust));
  auto back = read_trust(t.conn(), "t1");
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(reply_text(*back), reply_text(trust));
}

TEST(TrustRows, ANotarizedFlagThatIsNoIntegerReadsAsAbsent) {
  vellacorde::testing::TestDb t;
  t.exec("INSERT INTO trusts (id, name, type, created_at, updated_at, terms_notarized) "
         "VALUES ('t1', 'T', 'living', 'c', 'u', 'yes')");
  auto trust = read_trust(t.conn(), "t1");
  ASSERT_TRUE(trust) << trust.error();
  EXPECT_FALSE(trust->terms_notarized.has_value());

  // Any other column that cannot be read fails the row.
  t.exec("UPDATE trusts SET is_draft = 'x'");
  EXPECT_FALSE(read_trust(t.conn(), "t1"));
  EXPECT_FALSE(read_all_trusts(t.conn()));
}

} // namespace
} // namespace vellacorde::store
