#pragma once
// Shared pieces of the backup tests: a small database written with plain SQL, whole-file
// reads, a pinned clock and a dump of every stored row for before/after comparisons.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/sqlite.hpp"
#include "support/time.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde::testing {

// The names of the files in `folder` (none when it does not exist).
inline std::set<std::string> files_in(const std::filesystem::path &folder) {
  std::set<std::string> names;
  if (std::filesystem::exists(folder))
    for (const auto &entry : std::filesystem::directory_iterator(folder))
      names.insert(entry.path().filename().string());
  return names;
}

inline std::string read_text(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_text(const std::filesystem::path &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A record of `type` made through the record commands; its id.
inline std::string add_record(TestDb &t, const std::string &trust_id, const std::string &type,
                              const std::string &name, const Json &data) {
  return t
      .call_json("create_entity",
                 {{"entityType", type}, {"trustId", trust_id}, {"name", name}, {"data", data}})
      .get<std::string>();
}

// Every call of the clock answers 2025-03-01T12:00:00 UTC while it lives.
struct PinnedClock {
  PinnedClock() {
    timeutil::set_clock_for_tests(
        [] { return timeutil::Clock::time_point(std::chrono::seconds(1740830400)); });
  }
  ~PinnedClock() { timeutil::set_clock_for_tests({}); }
};
inline constexpr const char *kPinnedTime = "2025-03-01T12:00:00.000000+00:00";

// A protected field value as the field encryption writes it (Base64 of more than 27 bytes).
inline constexpr const char *kCipherEmail = "q83vASNFZ4mrze8BI0VniavN7wEjRWeJq83vASNFZ4k=";
inline constexpr const char *kCipherAccount = "ASNFZ4mrze8BI0VniavN7wEjRWeJq83vASNFZ4mrze8=";
inline constexpr const char *kCipherTaxId = "EjRWeJq83vASNFZ4mrze8BI0VniavN7wEjRWeJq83vA=";

// Two trusts: one with a record of every kind (plain and encrypted-looking values, a
// successor reference, an allocation, a clause configuration) and one with nothing.
inline void insert_small_database(TestDb &t) {
  t.exec(R"sql(
INSERT INTO trusts (id, name, type, state, created_at, updated_at, established_date,
  effective_date, terms, is_draft, is_encrypted, auto_regenerate, trust_settings, terms_notarized)
VALUES ('trust-a', 'Rivera Family Trust', 'revocable', 'CA', '2025-01-02T03:04:05.000000+00:00',
  '2025-01-03T03:04:05.000000+00:00', NULL, '2025-01-15', 'Terms of {{TRUST_NAME}}', 0, 1, 1,
  '{"auto_regenerate":true,"tax_id":"EjRWeJq83vASNFZ4mrze8BI0VniavN7wEjRWeJq83vA="}', 1);
INSERT INTO trusts (id, name, type, created_at, updated_at, is_draft, is_encrypted)
VALUES ('trust-b', 'Plain Trust', 'living', '2025-01-04T00:00:00.000000+00:00',
  '2025-01-04T00:00:00.000000+00:00', 1, 0);
INSERT INTO trust_clause_configs (trust_id, clauses) VALUES ('trust-a',
  '[{"category":"core","clause_id":"trust_declaration","custom_text":null,"is_included":true,"order":1}]');
INSERT INTO beneficiaries (id, trust_id, name, relationship, date_of_birth, email, percentage,
  is_primary, conditions, created_at, updated_at)
VALUES ('ben-1', 'trust-a', 'María Rivera', 'daughter', '2001-05-06',
  'q83vASNFZ4mrze8BI0VniavN7wEjRWeJq83vASNFZ4k=', 25, 1, '{"age":25}',
  '2025-01-05T00:00:00.000000+00:00', '2025-01-05T00:00:00.000000+00:00');
INSERT INTO beneficiaries (id, trust_id, name, percentage) VALUES ('ben-2', 'trust-a', 'Leo Rivera', 12.5);
INSERT INTO trustees (id, trust_id, name, role, powers, compensation)
VALUES ('tee-1', 'trust-a', 'Ana Rivera', 'primary', '["sell","invest"]', 'none');
INSERT INTO trustees (id, trust_id, name, role, successor_for)
VALUES ('tee-2', 'trust-a', 'Bo Chen', 'successor', 'tee-1');
INSERT INTO grantors (id, trust_id, name, address, city, state, zip, conditions)
VALUES ('gr-1', 'trust-a', 'Ana Rivera', '12 Elm St', 'Fresno', 'CA', '93650', 'none');
INSERT INTO representatives (id, trust_id, name, role, authority)
VALUES ('rep-1', 'trust-a', 'Dee Counsel', 'attorney', 'full');
INSERT INTO trust_protectors (id, trust_id, name, role, powers) VALUES ('tp-1', 'trust-a', NULL, 'protector', 'veto');
INSERT INTO assets (id, trust_id, name, type, description, value, account_number, institution,
  location, allocated_to, notes, address, city, state, zip)
VALUES ('as-1', 'trust-a', 'House', 'real_estate', 'Main home', 500,
  'ASNFZ4mrze8BI0VniavN7wEjRWeJq83vASNFZ4mrze8=', 'Bank "One"', 'Fresno', 'ben-1, ben-2',
  'line one
line two', '1 Oak Rd', 'Fresno', 'CA', '93650');
INSERT INTO documents (id, trust_id, name, type, file_path, file_hash, is_notarized)
VALUES ('doc-1', 'trust-a', 'Deed.pdf', 'deed', NULL, 'abc123', 1);
INSERT INTO documents (id, trust_id, name, type, file_path) VALUES ('doc-2', 'trust-a', 'Note', 'uploaded', '');
INSERT INTO meeting_minutes (id, trust_id, meeting_date, votes_for, votes_against)
VALUES ('mm-1', 'trust-a', '2025-02-01', 3, 0);
)sql");
}

// Every row of the tables a backup touches, as text, for "nothing changed" checks.
inline std::map<std::string, std::vector<std::string>> dump_tables(TestDb &t) {
  std::map<std::string, std::vector<std::string>> out;
  for (const char *table :
       {"trusts", "beneficiaries", "trustees", "grantors", "representatives", "trust_protectors",
        "assets", "documents", "meeting_minutes", "asset_beneficiaries", "trust_clause_configs"}) {
    auto statement = t.conn().prepare(std::string("SELECT * FROM ") + table + " ORDER BY rowid");
    EXPECT_TRUE(statement.has_value());
    if (!statement)
      continue;
    auto &rows = out[table];
    while (true) {
      auto step = statement->step();
      if (!step || !*step)
        break;
      std::string row;
      for (int i = 0; i < statement->column_count(); ++i) {
        const auto *text = sqlite3_column_text(statement->raw(), i);
        row += std::to_string(statement->column_type(i)) + ":" +
               (text ? reinterpret_cast<const char *>(text) : "") + "|";
      }
      rows.push_back(row);
    }
  }
  return out;
}

} // namespace vellacorde::testing
