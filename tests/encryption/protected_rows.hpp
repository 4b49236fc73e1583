#pragma once
// A database fixture with one row in every table that holds protected values: each protected
// column holds "<table>.<column>", encrypted under a given key or plain, and the trust's
// settings hold a tax id beside other members.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "encryption/field_encryption.hpp"
#include "encryption/protected_columns.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde::protected_rows {

inline constexpr const char *kTrustId = "t-1";
inline constexpr const char *kTaxId = "12-3456789";

inline std::string site(std::string_view table, std::string_view column) {
  return std::string(table) + "." + std::string(column);
}

inline std::string stored_form(const std::string &plain, const std::string &key_hex) {
  if (key_hex.empty())
    return plain;
  auto sealed = testing::encrypt_with_key_hex(key_hex, plain);
  if (!sealed)
    throw std::runtime_error("encryption failed");
  return *sealed;
}

// `key_hex` empty: plain values.
inline void seed(testing::TestDb &t, const std::string &key_hex) {
  t.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES ('t-1', 'Family', "
         "'living', 'x', 'x')");
  t.exec("INSERT INTO beneficiaries (id, trust_id, name) VALUES ('b-1', 't-1', 'Ann')");
  t.exec("INSERT INTO trustees (id, trust_id, name) VALUES ('te-1', 't-1', 'Bob')");
  t.exec("INSERT INTO grantors (id, trust_id, name) VALUES ('g-1', 't-1', 'Cy')");
  t.exec("INSERT INTO grantor_versions (id, grantor_id, version) VALUES ('gv-1', 'g-1', 1)");
  t.exec("INSERT INTO representatives (id, trust_id, name) VALUES ('r-1', 't-1', 'Di')");
  t.exec("INSERT INTO trust_protectors (id, trust_id, name) VALUES ('p-1', 't-1', 'Ed')");
  t.exec("INSERT INTO assets (id, trust_id, name, type) VALUES ('a-1', 't-1', 'House', "
         "'real_estate')");
  for (const auto &entry : encryption::reencrypted_columns()) {
    for (auto column : entry.columns) {
      auto update = t.conn().prepare("UPDATE " + std::string(entry.table) + " SET " +
                                     std::string(column) + " = ?");
      update->bind(1, stored_form(site(entry.table, column), key_hex));
      if (!update->run())
        throw std::runtime_error("seed failed");
    }
  }
  auto settings = t.conn().prepare("UPDATE trusts SET trust_settings = ?");
  settings->bind(1, compact(Json{{"zeta", 1},
                                 {"tax_id", stored_form(kTaxId, key_hex)},
                                 {"alpha", {{"b", 2}, {"a", 1}}}}));
  if (!settings->run())
    throw std::runtime_error("seed failed");
}

// Every protected value as stored, by "<table>.<column>" ("trusts.tax_id" for the tax id).
inline std::map<std::string, std::optional<std::string>> stored(testing::TestDb &t) {
  std::map<std::string, std::optional<std::string>> values;
  for (const auto &entry : encryption::reencrypted_columns()) {
    for (auto column : entry.columns) {
      auto query =
          t.conn().prepare("SELECT " + std::string(column) + " FROM " + std::string(entry.table));
      if (query && *query->step())
        values[site(entry.table, column)] = *query->optional_text(0);
    }
  }
  auto query = t.conn().prepare("SELECT trust_settings FROM trusts WHERE id = 't-1'");
  if (query && *query->step()) {
    auto settings = Json::parse(*query->text(0));
    values["trusts.tax_id"] = settings["tax_id"].get<std::string>();
  }
  return values;
}

inline std::string settings_text(testing::TestDb &t) {
  auto query = t.conn().prepare("SELECT trust_settings FROM trusts WHERE id = 't-1'");
  if (!query || !*query->step())
    return {};
  return *query->text(0);
}

// Every seeded value decrypts under `key_hex` to its original text.
inline void expect_all_under(testing::TestDb &t, const std::string &key_hex) {
  for (const auto &[where, value] : stored(t)) {
    ASSERT_TRUE(value) << where;
    std::string expected = where == "trusts.tax_id" ? kTaxId : where;
    EXPECT_EQ(testing::decrypt_with_key_hex(key_hex, *value), expected) << where;
  }
}

// Every seeded value read back through the commands, as the interface reads it (grantor
// versions have no command of their own here).
inline void expect_commands_read_every_value(testing::TestDb &t) {
  auto read = t.call_json("get_entities", {{"trustId", kTrustId}});
  for (const auto &entry : encryption::reencrypted_columns()) {
    const std::string table(entry.table);
    if (table == "grantor_versions")
      continue;
    ASSERT_TRUE(read.contains(table)) << read.dump();
    for (auto column : entry.columns)
      EXPECT_EQ(read[table][0][std::string(column)], site(table, column)) << table;
  }
  EXPECT_EQ(t.call("get_trust_tax_id", {{"trustId", kTrustId}}), std::string("\"") + kTaxId + "\"");
}

} // namespace vellacorde::protected_rows
