// Restoring a grantor version is one change: a refused step leaves the history, the grantor
// and the trust as they were.
#include <fmt/format.h>

#include "records_fixture.hpp"

namespace vellacorde::records_test {
namespace {

using GrantorHistory = RecordsTest;

TEST_F(GrantorHistory, ARefusedRestoreLeavesEverythingAsItWas) {
  ticking_clock();
  auto trust_id = trust();
  t.exec("UPDATE trusts SET auto_regenerate = 0");
  auto grantor = add("grantor", trust_id, "Grace", {{"city", "A"}});
  update("grantor", grantor, trust_id, {{"city", "B"}});
  auto versions =
      t.call_json("get_grantor_versions", {{"grantorId", grantor}, {"entityType", "grantor"}});
  ASSERT_EQ(versions.size(), 2u);
  const std::string first = versions.back()["id"];

  auto state = [&] {
    return fmt::format(
        "{}|{}|{}",
        t.call("get_grantor_versions", {{"grantorId", grantor}, {"entityType", "grantor"}}),
        t.call("get_entities", {{"trustId", trust_id}}),
        t.scalar("SELECT COUNT(*) FROM audit_logs"));
  };
  const auto before = state();

  // Each case refuses a later step, after the present state was already saved as a version.
  for (const char *refused : {"UPDATE ON grantors", "UPDATE OF updated_at ON trusts"}) {
    SCOPED_TRACE(refused);
    t.exec(fmt::format("CREATE TEMP TRIGGER refuse BEFORE {} BEGIN SELECT "
                       "RAISE(ABORT, 'injected failure'); END",
                       refused));
    EXPECT_EQ(t.call("restore_grantor_version", {{"versionId", first}}), "ERR: injected failure");
    t.exec("DROP TRIGGER refuse");
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(t.db->conn.in_transaction());
  }

  // Unrefused, the same restore goes through.
  EXPECT_EQ(t.call_json("restore_grantor_version", {{"versionId", first}})["id"], first);
  EXPECT_EQ(t.call_json("get_entities", {{"trustId", trust_id}})["grantors"][0]["city"], "A");
}

} // namespace
} // namespace vellacorde::records_test
