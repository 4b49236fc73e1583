// A restore's steps stand on their own: a refused copy-back keeps the snapshot of the present
// state, and a refused trust stamp keeps the grantor restored.
#include <fmt/format.h>

#include "records_fixture.hpp"

namespace vellacorde::records_test {
namespace {

using GrantorHistory = RecordsTest;

TEST_F(GrantorHistory, ARefusedStepKeepsWhatWentBefore) {
  ticking_clock();
  auto trust_id = trust();
  t.exec("UPDATE trusts SET auto_regenerate = 0");
  auto grantor = add("grantor", trust_id, "Grace", {{"city", "A"}});
  update("grantor", grantor, trust_id, {{"city", "B"}});
  auto versions =
      t.call_json("get_grantor_versions", {{"grantorId", grantor}, {"entityType", "grantor"}});
  ASSERT_EQ(versions.size(), 2u);
  const std::string first = versions.back()["id"];
  auto version_count = [&] {
    return t.call_json("get_grantor_versions", {{"grantorId", grantor}, {"entityType", "grantor"}})
        .size();
  };
  auto city = [&] {
    return t.call_json("get_entities", {{"trustId", trust_id}})["grantors"][0]["city"];
  };

  struct Case {
    const char *refused;
    const char *city_after; // the grantor's city once the restore was refused
  };
  for (const Case c :
       {Case{"UPDATE ON grantors", "B"}, Case{"UPDATE OF updated_at ON trusts", "A"}}) {
    SCOPED_TRACE(c.refused);
    update("grantor", grantor, trust_id, {{"city", "B"}});
    const auto versions_before = version_count();
    t.exec(fmt::format("CREATE TEMP TRIGGER refuse BEFORE {} BEGIN SELECT "
                       "RAISE(ABORT, 'injected failure'); END",
                       c.refused));
    EXPECT_EQ(t.call("restore_grantor_version", {{"versionId", first}}), "ERR: injected failure");
    t.exec("DROP TRIGGER refuse");
    EXPECT_EQ(version_count(), versions_before + 1) << "the snapshot of the present state stays";
    EXPECT_EQ(city(), c.city_after);
    EXPECT_FALSE(t.conn().in_transaction());
  }

  // Unrefused, the same restore goes through.
  EXPECT_EQ(t.call_json("restore_grantor_version", {{"versionId", first}})["id"], first);
  EXPECT_EQ(city(), "A");
}

} // namespace
} // namespace vellacorde::records_test
