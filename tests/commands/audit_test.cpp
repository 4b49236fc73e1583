// The audit trail: its writer and get_audit_logs.
#include <fmt/format.h>

#include "commands/audit.hpp"
#include "records_fixture.hpp"
#include "services/audit_service.hpp"

namespace vellacorde::records_test {
namespace {

using Audit = RecordsTest;

TEST_F(Audit, WriterStoresOneRowAndRefusesUnknownTrusts) {
  fix_clock();
  auto id = trust();
  auto written = services::AuditService::log(t.conn(), id, "export", "terms_pdf", id,
                                             "Exported terms PDF: /tmp/x.pdf");
  ASSERT_TRUE(written);
  // The writer answers with the number of rows it stored.
  EXPECT_EQ(*written, 1);
  // The trust's own record has the same timestamp; take the export's by its position.
  auto logs = OrderedJson::parse(t.call("get_audit_logs", {{"trustId", id}}));
  // Creating the trust wrote one record and the call above the other.
  ASSERT_EQ(logs.size(), 2u);
  auto entry = logs[0]["action"] == "export" ? logs[0] : logs[1];
  // Comparing the text pins the order of the keys as well as their values; the entry's own id is
  // generated, so it is taken from the reply.
  EXPECT_EQ(compact(entry),
            fmt::format(R"({{"id":"{}","trust_id":"{}","action":"export",)"
                        R"("entity_type":"terms_pdf","entity_id":"{}",)"
                        R"("details":"Exported terms PDF: /tmp/x.pdf","timestamp":"{}"}})",
                        entry["id"].get<std::string>(), id, id, kFixedTime));

  // No row in trusts has the id "system", so the foreign key turns the record away.
  auto refused = services::AuditService::log(t.conn(), "system", "unlock_failed", "app", "app",
                                             "Failed unlock attempt 1");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "FOREIGN KEY constraint failed");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE trust_id = 'system'"), 0);
}

TEST_F(Audit, ListingNewestFirstWithLimits) {
  // Every record gets a later time than the one before, which makes the newest-first order exact
  // and lets the loop below demand strictly falling timestamps.
  ticking_clock();
  auto a = trust("A");
  auto b = trust("B");
  for (int i = 0; i < 60; ++i) {
    (void)services::AuditService::log(t.conn(), a, "update", "trust", a, fmt::format("a{}", i));
    (void)services::AuditService::log(t.conn(), b, "update", "trust", b, fmt::format("b{}", i));
  }
  auto all = t.call_json("get_audit_logs");
  // Without a limit the listing stops at 100, though 122 records are stored.
  ASSERT_EQ(all.size(), 100u);
  // In each round b is written after a, so b59 is the newest record and a59 the next.
  EXPECT_EQ(all[0]["details"], "b59");
  EXPECT_EQ(all[1]["details"], "a59");
  for (std::size_t i = 1; i < all.size(); ++i)
    EXPECT_GT(all[i - 1]["timestamp"].get<std::string>(), all[i]["timestamp"].get<std::string>());

  // 60 updates for each of two trusts plus their two creation records make 122; a limit above that
  // returns them all.
  EXPECT_EQ(t.call_json("get_audit_logs", {{"limit", 500u}}).size(), 122u);
  auto only_a = t.call_json("get_audit_logs", {{"trustId", a}, {"limit", 3u}});
  ASSERT_EQ(only_a.size(), 3u);
  for (const auto &e : only_a)
    EXPECT_EQ(e["trust_id"], a);
  // A limit of zero means no entries, not the default number.
  EXPECT_EQ(t.call("get_audit_logs", {{"limit", 0u}}), "[]");
  EXPECT_EQ(t.call("get_audit_logs", {{"trustId", "none"}}), "[]");

  t.call("delete_trust", {{"id", a}});
  EXPECT_EQ(t.call("get_audit_logs", {{"trustId", a}}), "[]");
}

TEST_F(Audit, UnreadableRowsArePassedOver) {
  auto id = trust();
  // As text, '9999' sorts after any present-day timestamp, so this row would head the list if it
  // were not passed over; the creation record must still come through.
  t.exec("INSERT INTO audit_logs (id, trust_id, action, entity_type, entity_id, details, "
         "timestamp) VALUES ('x', '" +
         id + "', 'update', 'trust', '" + id + "', NULL, '9999')");
  auto logs = t.call_json("get_audit_logs", {{"trustId", id}});
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0]["action"], "create");
}

TEST(AuditMerge, AppEventsJoinByTimestamp) {
  auto entry = [](const char *id, const char *trust, const char *time) {
    return commands::AuditLogEntry{id, trust, "a", "e", "i", "d", time};
  };
  std::vector<commands::AuditLogEntry> stored = {entry("s2", "t1", "2026-01-03"),
                                                 entry("s1", "t1", "2026-01-01")};
  // Unlike the stored list, this one runs oldest first, so the merge has to order it itself.
  std::vector<commands::AuditLogEntry> app = {entry("e1", "system", "2026-01-02"),
                                              entry("e2", "system", "2026-01-03")};
  auto ids = [](const std::vector<commands::AuditLogEntry> &list) {
    std::vector<std::string> out;
    for (const auto &e : list)
      out.push_back(e.id);
    return out;
  };
  // s2 and e2 share a timestamp, and the stored entry goes first; e1 from the 2nd then falls
  // between them and s1 from the 1st.
  EXPECT_EQ(ids(commands::merge_audit_entries(stored, app, std::nullopt, 10)),
            (std::vector<std::string>{"s2", "e2", "e1", "s1"}));
  // The limit counts entries of the merged list: two in all, here one from each source.
  EXPECT_EQ(ids(commands::merge_audit_entries(stored, app, std::nullopt, 2)),
            (std::vector<std::string>{"s2", "e2"}));
  // Naming a trust keeps the app events out, as they belong to "system".
  EXPECT_EQ(ids(commands::merge_audit_entries(stored, app, std::string("t1"), 10)),
            (std::vector<std::string>{"s2", "s1"}));
  // Asking for "system" itself lets them in, newest first.
  EXPECT_EQ(ids(commands::merge_audit_entries({}, app, std::string("system"), 10)),
            (std::vector<std::string>{"e2", "e1"}));
}

} // namespace
} // namespace vellacorde::records_test
