#include <gtest/gtest.h>

#include "support_files/test_support.hpp"

namespace vellacorde {
namespace {

// Unlock attempts name no trust, so they are kept apart from audit_logs; the audit listing
// without a trust id still shows them, with trust id "system".
TEST(AuditSecurityEvents, UnlockAttemptsAreListedAsSystemEntries) {
  testing::TestDb t;
  ASSERT_EQ(t.call("set_passphrase", {{"passphrase", "Correct-horse1"}}),
            "\"Passphrase set successfully\"");
  t.call("unlock_app", {{"passphrase", "wrong-passphrase1!"}});
  t.call("unlock_app", {{"passphrase", "Correct-horse1"}});

  auto all = t.call_json("get_audit_logs", Json::object());
  std::vector<std::string> actions;
  for (const auto &entry : all) {
    EXPECT_EQ(entry["trust_id"], "system");
    actions.push_back(entry["action"]);
  }
  EXPECT_EQ(actions, (std::vector<std::string>{"unlock_success", "unlock_failed"}));

  // A trust's own listing does not mix them in.
  EXPECT_EQ(t.call("get_audit_logs", {{"trustId", "some-trust"}}), "[]");
  EXPECT_EQ(t.call_json("get_audit_logs", {{"limit", 1u}}).size(), 1u);
}

} // namespace
} // namespace vellacorde
