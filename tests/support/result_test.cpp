#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <utility>

#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde {
namespace {

Result<std::unique_ptr<int>> boxed(bool ok) {
  if (ok)
    return std::make_unique<int>(7);
  return fail(ErrorCode::not_found, "Trust not found");
}

Status checked(bool ok) { return ok ? Status{} : fail("refused"); }

// Each form hands a failure on with its code and text, and lets a value through untouched.
Result<int> through_variable(bool ok) {
  auto value = boxed(ok);
  RETURN_IF_ERROR(value);
  return **value;
}
Result<int> through_expression(bool ok) {
  RETURN_IF_ERROR(boxed(ok));
  RETURN_IF_ERROR(checked(true));
  return 1;
}
Status through_status(bool ok) {
  RETURN_IF_ERROR(checked(ok));
  return {};
}

// A declaration and an existing variable both take the value; two uses in one scope do not clash.
Result<int> assigned(bool first_ok, bool second_ok) {
  ASSIGN_OR_RETURN(auto first, boxed(first_ok));
  std::unique_ptr<int> second;
  ASSIGN_OR_RETURN(second, boxed(second_ok));
  return *first + *second;
}

TEST(Result, AssignOrReturnMovesTheValueOrPassesTheErrorOn) {
  EXPECT_EQ(*assigned(true, true), 14);
  for (const auto &failed : {assigned(false, true), assigned(true, false)}) {
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, ErrorCode::not_found);
    EXPECT_EQ(failed.error(), "Trust not found");
  }
}

TEST(Result, ReturnIfErrorPassesTheErrorOnUnchanged) {
  EXPECT_EQ(*through_variable(true), 7);
  EXPECT_EQ(*through_expression(true), 1);
  EXPECT_TRUE(through_status(true));
  for (const auto &failed : {through_variable(false), through_expression(false)}) {
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, ErrorCode::not_found);
    EXPECT_EQ(failed.error(), "Trust not found");
  }
  auto refused = through_status(false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, ErrorCode::other);
  EXPECT_EQ(fmt::format("[{}]", refused.error()), "[refused]");
}

// Callers tell a missing row from a failing query by code; the texts stay the wrapper's.
TEST(Result, SqliteFailuresCarryTheirCode) {
  auto conn = sqlite::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(conn) << conn.error();
  auto none = conn->prepare("SELECT 1 WHERE 0");
  ASSERT_TRUE(none) << none.error();
  auto missing = sqlite::query_one(*none, [](sqlite::Statement &s) { return s.int64(0); });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ErrorCode::not_found);
  EXPECT_EQ(missing.error(), sqlite::kNoRows);

  auto broken = conn->prepare("SELECT * FROM no_such_table");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().code, ErrorCode::other);
  EXPECT_EQ(broken.error(), "no such table: no_such_table");
}

// The page decides on these names (web/src/settings/DataManagementCard.tsx); every code the
// native half alone acts on reaches the page as its text only.
TEST(Result, OnlyThePagesCodesHaveNames) {
  const std::pair<ErrorCode, std::string_view> cases[] = {
      {ErrorCode::backup_passphrase_required, "backup_passphrase_required"},
      {ErrorCode::backup_passphrase_wrong, "backup_passphrase_wrong"},
      {ErrorCode::backup_values_unreadable, "backup_values_unreadable"},
      {ErrorCode::other, ""},
      {ErrorCode::not_found, ""},
      {ErrorCode::json_limit, ""},
      {ErrorCode::already_running, ""},
  };
  for (const auto &[code, name] : cases)
    EXPECT_EQ(page_code_name(code), name) << static_cast<int>(code);
}

} // namespace
} // namespace vellacorde
