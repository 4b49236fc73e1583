#pragma once
// A fresh database with trusts written directly, a pinnable clock, and short-hands for the
// amendment commands the tests chain together.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/time.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde::testing {

class AmendmentTest : public ::testing::Test {
protected:
  TestDb t;

  void TearDown() override { timeutil::set_clock_for_tests({}); }

  // A trust row with a fixed change time, so tests can tell whether it was stamped.
  void add_trust(const std::string &id, const std::string &auto_regenerate = "1") {
    t.exec(
        "INSERT INTO trusts (id, name, type, created_at, updated_at, auto_regenerate) VALUES ('" +
        id + "', 'Trust " + id + "', 'living', '2020-01-01T00:00:00.000000+00:00', " +
        "'2020-01-01T00:00:00.000000+00:00', " + auto_regenerate + ")");
  }

  // Every later timestamp is this instant.
  static void pin_clock(std::int64_t unix_seconds) {
    timeutil::set_clock_for_tests(
        [unix_seconds] { return timeutil::Clock::time_point(std::chrono::seconds(unix_seconds)); });
  }

  std::string text_of(const std::string &sql) {
    auto statement = t.conn().prepare(sql);
    if (!statement)
      throw std::runtime_error(statement.error().text);
    auto value = sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.text(0); });
    if (!value)
      throw std::runtime_error(value.error().text);
    return *value;
  }

  // Replies that carry JSON text inside a string are parsed twice.
  Json call_json_text(const std::string &command, const Json &args) {
    Json outer = t.call_json(command, args);
    if (!outer.is_string())
      throw std::runtime_error(command + " did not reply with a string");
    return Json::parse(outer.get<std::string>());
  }

  Json create_amendment(const std::string &trust_id, const std::string &name) {
    return t.call_json("create_amendment", {{"trustId", trust_id}, {"name", name}});
  }

  Json add_clause(const std::string &amendment_id, const std::string &new_text,
                  bool included = false) {
    return t.call_json("add_amendment_clause", {{"amendmentId", amendment_id},
                                                {"clauseId", ""},
                                                {"action", "add"},
                                                {"originalText", nullptr},
                                                {"newText", new_text},
                                                {"isIncludedInTerms", included}});
  }

  Json add_signature(const std::string &amendment_id, const std::string &signer) {
    return t.call_json("add_amendment_signature", {{"amendmentId", amendment_id},
                                                   {"signerName", signer},
                                                   {"signerType", "grantor"},
                                                   {"signedDate", "2024-05-01"},
                                                   {"notes", nullptr}});
  }
};

} // namespace vellacorde::testing
