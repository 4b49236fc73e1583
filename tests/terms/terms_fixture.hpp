/*
 * Writes trust records straight into a test database and reads back the terms and placeholder
 * values that TermsService makes of them. The insert helpers all go through one statement runner
 * that binds JSON values by kind, so a test can store states such as a percentage that is text.
 * The readers use the same connection and session as the inserts, and turn a service error either
 * into a string to compare or into a test failure.
 */
#pragma once
// A database with helpers to lay out a trust's rows directly, so each test shows exactly the
// stored state it depends on.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "services/terms_service.hpp"
#include "support/json.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde::testing {

// Row ids are built from the trust id, a letter for the table and the name, such as "t1-b-A" for
// beneficiary A of t1. Tests rely on this pattern to write linking rows, and using a name twice in
// one table and trust repeats the id.
struct TermsDb : TestDb {
  // Runs one statement; each parameter binds by its JSON kind (string, null, integer, float).
  void run(const std::string &sql, const std::vector<Json> &params = {}) {
    auto statement = conn().prepare(sql);
    // A fatal assertion needs a function returning void and leaves just this function: the calling
    // test goes on with the failure recorded.
    ASSERT_TRUE(statement) << statement.error();
    for (std::size_t i = 0; i < params.size(); ++i) {
      // SQLite numbers its parameters from 1, the vector from 0.
      int index = static_cast<int>(i + 1);
      const Json &p = params[i];
      // The kind decides the stored type, so 1 and 1.5 reach the column as integer and real. A
      // JSON boolean, array or object ends in the last branch and is stored as NULL; pass 0 or 1
      // for flags.
      if (p.is_string())
        statement->bind(index, p.get<std::string>());
      else if (p.is_number_integer())
        statement->bind(index, p.get<std::int64_t>());
      else if (p.is_number_float())
        statement->bind(index, p.get<double>());
      else
        statement->bind_null(index);
    }
    auto done = statement->run();
    ASSERT_TRUE(done) << done.error();
  }

  // The effective date is fixed at 2026-02-03, which tests expect as EFFECTIVE_DATE. A null state
  // is stored as NULL.
  void add_trust(const std::string &id, const std::string &type = "living",
                 const Json &state = nullptr, const std::string &name = "Family Trust") {
    run("INSERT INTO trusts (id, name, type, state, created_at, updated_at, effective_date) "
        "VALUES (?, ?, ?, ?, '2026-01-01T00:00:00.000000+00:00', "
        "'2026-01-01T00:00:00.000000+00:00', '2026-02-03')",
        {id, name, type, state});
  }
  // The clauses text is stored unparsed, so a test can also store JSON that is not an array.
  void set_config(const std::string &trust_id, const std::string &clauses) {
    run("INSERT OR REPLACE INTO trust_clause_configs (trust_id, clauses) VALUES (?, ?)",
        {trust_id, clauses});
  }
  // Replaces a row with the same id, so a test can overwrite a template the database already
  // holds. A null text stores a template without wording.
  void add_template(const std::string &id, const Json &text, const Json &variations = nullptr) {
    run("INSERT OR REPLACE INTO templates (id, name, description, type, default_terms, "
        "required_fields, category, state_variations) VALUES (?, ?, '', 'living', ?, '', 'core', "
        "?)",
        {id, id, text, variations});
  }
  void add_amendment(const std::string &id, const std::string &trust_id, const std::string &name,
                     const std::string &created_at) {
    run("INSERT INTO amendments (id, trust_id, name, created_at) VALUES (?, ?, ?, ?)",
        {id, trust_id, name, created_at});
  }
  // Pass 0 for included to store a clause flagged as left out of the terms.
  void add_amendment_clause(const std::string &id, const std::string &amendment_id,
                            const Json &new_text, const std::string &created_at, int included = 1) {
    run("INSERT INTO amendment_clauses (id, amendment_id, clause_id, action, new_text, "
        "created_at, is_included_in_terms) VALUES (?, ?, 'c', 'modify', ?, ?, ?)",
        {id, amendment_id, new_text, created_at, included});
  }
  // Percentage and is_primary are JSON so that a test can store NULL or a wrong type. In the
  // statement, ?3 uses the third parameter, the name, a second time: beneficiary A gets the city
  // "City-A" without another bound value.
  void add_beneficiary(const std::string &trust_id, const std::string &name, const Json &percentage,
                       const Json &is_primary, const Json &conditions = nullptr,
                       const Json &address = nullptr) {
    run("INSERT INTO beneficiaries (id, trust_id, name, percentage, is_primary, conditions, "
        "relationship, address, city, state, zip) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'City-' || ?3, "
        "'ST', '0000')",
        {trust_id + "-b-" + name, trust_id, name, percentage, is_primary, conditions, "rel-" + name,
         address});
  }
  // The role is stored exactly as given, so "Primary" and "primary" are different roles to the
  // code under test.
  void add_trustee(const std::string &trust_id, const std::string &name, const Json &role,
                   const Json &powers = nullptr, const Json &address = nullptr) {
    run("INSERT INTO trustees (id, trust_id, name, role, powers, address) VALUES (?, ?, ?, ?, ?, "
        "?)",
        {trust_id + "-t-" + name, trust_id, name, role, powers, address});
  }
  // City, state, zip and email are the same plain text for each grantor; the address is the one
  // contact field a test can vary, for example with an encrypted value.
  void add_grantor(const std::string &trust_id, const std::string &name,
                   const Json &address = nullptr) {
    run("INSERT INTO grantors (id, trust_id, name, address, city, state, zip, email) VALUES "
        "(?, ?, ?, ?, 'Springfield', 'IL', '62701', 'g@example.com')",
        {trust_id + "-g-" + name, trust_id, name, address});
  }
  // The value is a count of cents: 2550 shows up as 25.50 in the total.
  void add_asset(const std::string &trust_id, const std::string &name, const Json &value) {
    run("INSERT INTO assets (id, trust_id, name, type, value) VALUES (?, ?, ?, 'other', ?)",
        {trust_id + "-a-" + name, trust_id, name, value});
  }

  std::string terms(const std::string &trust_id) {
    auto text = services::TermsService::generate_terms(conn(), trust_id);
    return text ? *text : "ERR: " + text.error().text;
  }
  // Reveal is off unless asked for, so protected fields come out masked by default.
  std::string final_terms(const std::string &trust_id, bool reveal = false) {
    auto text =
        services::TermsService::generate_final_terms_with_values(conn(), session, trust_id, reveal);
    return text ? *text : "ERR: " + text.error().text;
  }
  // A failure is recorded and an empty map returned, so the test goes on and later lookups read
  // "<absent>". Tests that expect an error call build_entity_data themselves.
  services::ValueMap values(const std::string &trust_id, bool reveal = false) {
    auto map = services::TermsService::build_entity_data(conn(), session, trust_id, reveal);
    EXPECT_TRUE(map) << map.error();
    return map ? *map : services::ValueMap{};
  }
  // The one text (or NULL) that `sql` selects, with `param` bound when given.
  std::optional<std::string> text_column(const std::string &sql,
                                         const std::optional<std::string> &param = std::nullopt) {
    auto statement = conn().prepare(sql);
    EXPECT_TRUE(statement) << statement.error();
    // The expectation above doesn't leave the function, so this return keeps a failed statement
    // from being used.
    if (!statement)
      return std::nullopt;
    if (param)
      statement->bind(1, *param);
    auto value =
        sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.optional_text(0); });
    EXPECT_TRUE(value) << value.error();
    // NULL and a failed query both return nullopt; the failed query has also marked the test as
    // failed.
    return value ? *value : std::nullopt;
  }
};

// The value of `name`, or "<absent>".
inline std::string value_of(const services::ValueMap &map, const std::string &name) {
  // Keeps a missing name apart from an empty value, a difference that decides how a placeholder is
  // filled.
  auto it = map.find(name);
  return it == map.end() ? "<absent>" : it->second;
}

} // namespace vellacorde::testing
