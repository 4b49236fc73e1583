#pragma once
// A fresh database per test, holding the test data key unless a suite starts without one, and
// small helpers for creating trusts and records through the dispatcher and for looking at raw
// rows.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "encryption/lock_state.hpp"
#include "support/json.hpp"
#include "support/sqlite.hpp"
#include "support/time.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde::records_test {

// The data key the test database holds: 32 bytes as 64 hexadecimal digits.
inline constexpr const char *kTestKey = vellacorde::testing::kTestDataKey;

// Texts of the fixed test clock: every call answers the same instant.
inline constexpr const char *kFixedTime = "2026-03-04T05:06:07.000000+00:00";

class RecordsTest : public ::testing::Test {
protected:
  // The session starts unlocked, holding kTestKey as after an unlock, unless told otherwise.
  explicit RecordsTest(vellacorde::testing::StartsWith start =
                           vellacorde::testing::StartsWith::data_key)
      : t(start) {}
  vellacorde::testing::TestDb t;

  void TearDown() override { timeutil::set_clock_for_tests({}); }

  // Every timestamp becomes kFixedTime.
  void fix_clock() {
    auto when = std::chrono::sys_days{std::chrono::year{2026} / 3 / 4} + std::chrono::hours{5} +
                std::chrono::minutes{6} + std::chrono::seconds{7};
    timeutil::set_clock_for_tests(
        [when] { return std::chrono::time_point_cast<timeutil::Clock::duration>(when); });
  }
  // Each reading of the clock is one second later than the one before.
  void ticking_clock() {
    auto start = std::chrono::sys_days{std::chrono::year{2026} / 1 / 1};
    auto calls = std::make_shared<int>(0);
    timeutil::set_clock_for_tests([start, calls] {
      return std::chrono::time_point_cast<timeutil::Clock::duration>(
          start + std::chrono::seconds{(*calls)++});
    });
  }
  // Holds a data key, as after an unlock.
  void hold_key() {
    t.restart_session(false);
    t.hold_key(kTestKey);
  }
  // Lets the key go: an unlocked process that holds none, as a fresh install before its first
  // passphrase.
  void without_key() { t.restart_session(false); }
  // A protected value as stored, opened with kTestKey; a value that is not ciphertext under it
  // comes back marked, so a comparison with the plain text fails.
  static Json opened(const Json &stored) {
    if (!stored.is_string())
      return stored;
    auto plain = vellacorde::testing::decrypt_with_key_hex(kTestKey, stored.get<std::string>());
    return plain ? Json(*plain) : Json("<not encrypted: " + stored.get<std::string>() + ">");
  }

  std::string trust(const std::string &name = "Family Trust", const std::string &type = "living") {
    return t.call_json("create_trust", {{"name", name}, {"trustType", type}})["id"];
  }
  std::string add(const std::string &type, const std::string &trust_id, const std::string &name,
                  const Json &data = Json::object()) {
    return t
        .call_json("create_entity",
                   {{"entityType", type}, {"trustId", trust_id}, {"name", name}, {"data", data}})
        .get<std::string>();
  }
  std::string update(const std::string &type, const std::string &id, const std::string &trust_id,
                     const Json &data) {
    return t.call("update_entity",
                  {{"entityType", type}, {"id", id}, {"trustId", trust_id}, {"data", data}});
  }
  std::string remove(const std::string &type, const std::string &id, const std::string &trust_id) {
    return t.call("delete_entity", {{"entityType", type}, {"id", id}, {"trustId", trust_id}});
  }

  // One value of the first row of `sql` (with up to two text parameters) as JSON: null, a
  // number or a string; "<no row>" when there is none.
  Json raw(const std::string &sql, std::optional<std::string> p1 = std::nullopt,
           std::optional<std::string> p2 = std::nullopt) {
    auto statement = t.conn().prepare(sql);
    if (!statement)
      throw std::runtime_error(statement.error().text);
    if (p1)
      statement->bind(1, *p1);
    if (p2)
      statement->bind(2, *p2);
    auto row = statement->step();
    if (!row)
      throw std::runtime_error(row.error().text);
    if (!*row)
      return "<no row>";
    switch (statement->column_type(0)) {
    case SQLITE_NULL:
      return nullptr;
    case SQLITE_INTEGER:
      return *statement->int64(0);
    case SQLITE_FLOAT:
      return *statement->real(0);
    default:
      return *statement->text(0);
    }
  }
  // A protected column's stored value, opened with kTestKey.
  Json stored_plain(const std::string &sql, std::optional<std::string> p1 = std::nullopt) {
    return opened(raw(sql, p1));
  }
  long long count(const std::string &sql, std::optional<std::string> p1 = std::nullopt) {
    return raw(sql, p1).get<long long>();
  }
  long long audit_count(const std::string &trust_id) {
    return count("SELECT COUNT(*) FROM audit_logs WHERE trust_id = ?1", trust_id);
  }
};

// The same, starting with no data key held: a fresh install before any passphrase.
class KeylessRecordsTest : public RecordsTest {
protected:
  KeylessRecordsTest() : RecordsTest(vellacorde::testing::StartsWith::no_key) {}
};

} // namespace vellacorde::records_test
