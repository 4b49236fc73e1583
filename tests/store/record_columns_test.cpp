// The record kinds' column tables against the real schema, and the protected-field views
// derived from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "encryption/field_encryption.hpp"
#include "encryption/protected_columns.hpp"
#include "encryption/security_log.hpp"
#include "store/record_columns.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde::store {
namespace {

std::vector<std::string> schema_columns(testing::TestDb &t, std::string_view table) {
  auto query = t.conn().prepare(fmt::format("PRAGMA table_info({})", table));
  EXPECT_TRUE(query);
  std::vector<std::string> names;
  while (query && query->step().value_or(false))
    names.push_back(query->text(1).value_or(""));
  return names;
}

// Stored columns that belong to no record form: read by the one job that needs them.
const std::set<std::pair<std::string, std::string>> kReadElsewhere = {
    // A trust's regeneration switch is a setting the terms service reads.
    {"trusts", "auto_regenerate"},
    // A template's trust types and state wording serve the default configuration and the terms
    // service; its clause list is kept as stored. None is part of the template listing.
    {"templates", "clauses"},
    {"templates", "trust_type"},
    {"templates", "state_variations"},
};

// A database holding every table; the security events' own is made on first use.
struct EveryTableDb {
  testing::TestDb t;
  EveryTableDb() { EXPECT_TRUE(encryption::list_security_events(t.conn(), 1)); }
};

TEST(RecordColumns, EveryColumnOfTheSchemaIsInItsTable) {
  EveryTableDb every;
  auto &t = every.t;
  for (const auto &table : record_tables()) {
    auto stored = schema_columns(t, table.name);
    ASSERT_FALSE(stored.empty()) << table.name;
    std::set<std::string> listed;
    for (const auto &column : table.columns)
      listed.emplace(column.column);
    for (const auto &name : stored) {
      if (kReadElsewhere.count({std::string(table.name), name}))
        continue;
      EXPECT_TRUE(listed.count(name)) << table.name << "." << name << " is in no column table";
    }
    for (const auto &name : listed)
      EXPECT_NE(std::find(stored.begin(), stored.end(), name), stored.end())
          << table.name << "." << name << " is not in the schema";
    // Every table's SELECT list prepares against the real schema.
    EXPECT_TRUE(t.conn().prepare(select_sql(table))) << select_sql(table);
  }
}

// A column the schema fills in every row is read as required: the full backup writes it as
// never null. (Some nullable columns are required too: their readers refuse a NULL.)
TEST(RecordColumns, EveryNotNullColumnIsRequired) {
  EveryTableDb every;
  auto &t = every.t;
  for (const auto &table : record_tables()) {
    auto query = t.conn().prepare(fmt::format("PRAGMA table_info({})", table.name));
    ASSERT_TRUE(query);
    std::set<std::string> not_null;
    while (query->step().value_or(false)) {
      if (query->int32(3).value_or(0) != 0) // the NOT NULL mark
        not_null.insert(query->text(1).value_or(""));
    }
    ASSERT_FALSE(not_null.empty()) << table.name;
    for (const auto &column : table.columns) {
      if (not_null.count(std::string(column.column))) {
        EXPECT_TRUE(column.required) << table.name << "." << column.column;
      }
    }
  }
}

TEST(RecordColumns, TheProtectedFieldViewsAreOneList) {
  std::set<std::pair<std::string, std::string>> by_type;
  std::set<std::pair<std::string, std::string>> by_table;
  for (const auto &table : record_tables()) {
    for (const auto &name : encryption::protected_fields(table.entity_type))
      by_type.emplace(table.name, name);
  }
  for (const auto &entry : encryption::reencrypted_columns()) {
    for (auto column : entry.columns)
      by_table.emplace(entry.table, column);
  }
  // A grantor's snapshots hold the grantor's fields and protect the same ones.
  for (const auto &name : encryption::protected_fields("grantor"))
    by_type.emplace("grantor_versions", name);
  EXPECT_EQ(by_type, by_table);
  // Protected values are text and their JSON keys are their columns (decryption works by key).
  for (const auto &table : record_tables()) {
    for (const auto &column : table.columns) {
      if (column.is_protected) {
        EXPECT_EQ(column.kind, ValueKind::text) << table.name << "." << column.column;
        EXPECT_EQ(column.key, column.column) << table.name << "." << column.column;
      }
    }
  }
}

// A hidden document keeps the last four digits of the numbers their owner knows them by, in
// every table that holds one, and nothing of any other value.
TEST(RecordColumns, OnlyPhonesAndAccountNumbersShowTheirLastDigits) {
  for (const auto &table : record_tables()) {
    for (const auto &column : table.columns) {
      const bool number = column.key == "phone" || column.key == "account_number";
      EXPECT_EQ(column.hidden, number ? HiddenAs::last_four_digits : HiddenAs::nothing)
          << table.name << "." << column.column;
      if (number) {
        EXPECT_TRUE(column.is_protected) << table.name << "." << column.column;
      }
    }
  }
}

// The order of the tables is the order of the backup's entity lists, of the reply's lists and
// of every walk over protected values; a kind added to the list goes where it is written.
TEST(RecordColumns, TheTablesKeepTheirOrder) {
  std::vector<std::string_view> names;
  for (const auto &table : record_tables())
    names.push_back(table.name);
  EXPECT_EQ(names, (std::vector<std::string_view>{
                       "trusts", "beneficiaries", "trustees", "grantors", "grantor_versions",
                       "representatives", "trust_protectors", "assets", "documents",
                       "meeting_minutes", "audit_logs", "security_events", "asset_beneficiaries",
                       "amendments", "amendment_clauses", "amendment_signatures", "terms_versions",
                       "templates", "trust_clause_configs"}));
}

} // namespace
} // namespace vellacorde::store
