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

} // namespace
} // namespace vellacorde::store
