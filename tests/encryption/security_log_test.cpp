// Security events are kept beside the trust-bound audit records.
#include <gtest/gtest.h>

#include <chrono>

#include "encryption/security_log.hpp"
#include "support/time.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde::encryption {
namespace {

// Writes three security events under a fixed clock and reads them back through the list call,
// which also has to work before anything was logged. Two events share second 10 and the third
// falls at second 20, so both the order by time and the order within one timestamp are tested.
TEST(SecurityLog, NewestFirstWithTheSystemTrustId) {
  testing::TestDb t;
  auto &conn = t.conn();
  auto list = list_security_events(conn, 100); // before the first event: no table yet
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());

  timeutil::set_clock_for_tests(
      [] { return timeutil::Clock::time_point(std::chrono::seconds(10)); });
  ASSERT_TRUE(log_security_event(conn, "unlock_failed", "app", "app", "Failed unlock attempt 1"));
  ASSERT_TRUE(
      log_security_event(conn, "unlock_success", "app", "app", "App unlocked successfully"));
  timeutil::set_clock_for_tests(
      [] { return timeutil::Clock::time_point(std::chrono::seconds(20)); });
  ASSERT_TRUE(log_security_event(conn, "passphrase_change", "app", "app",
                                 "Passphrase changed successfully"));
  // Reset before the ASSERTs below, which leave the test at once when they fail.
  timeutil::set_clock_for_tests({});

  // With three events stored, a limit of 2 drops the oldest, unlock_failed.
  list = list_security_events(conn, 2);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].action, "passphrase_change");
  EXPECT_EQ((*list)[0].timestamp, "1970-01-01T00:00:20.000000+00:00");
  EXPECT_EQ((*list)[1].action, "unlock_success"); // same second: the later write first
  EXPECT_EQ((*list)[1].trust_id, "system");
  EXPECT_EQ((*list)[1].entity_type, "app");
  EXPECT_EQ((*list)[1].entity_id, "app");
  EXPECT_EQ((*list)[1].details, "App unlocked successfully");
  EXPECT_EQ((*list)[1].id.size(), 36u);
  // A limit of 0 means no events, not an unlimited list.
  EXPECT_EQ(list_security_events(conn, 0)->size(), 0u);
  // The trust-bound audit table is untouched.
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM audit_logs"), 0);
}

} // namespace
} // namespace vellacorde::encryption
