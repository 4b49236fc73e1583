/*
 * Runs the seed and migration SQL against an in-memory SQLite table and compares what ends up
 * stored with literal expectations. The constants at the top hold the expected ids, fields,
 * markers and wording. The fixture builds a new templates table for each test and offers run() to
 * execute a statement, rows() to read the stored rows back and count() for the total. The tests
 * start from a seeded table, and some then empty it to see what the migrations write on their own.
 * Adding or rewording a template means changing these expectations together with the SQL.
 */
#include "db/seed_templates.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/sqlite.hpp"

namespace vellacorde::db {
namespace {

// The primary key on id is what makes a second seed clash with rows already present. The columns
// stand in the order rows() selects them, so the numeric indexes used in the tests, such as row[4]
// for default_terms, follow this layout.
constexpr const char *kTemplatesTable =
    "CREATE TABLE templates (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
    "description TEXT, "
    "type TEXT NOT NULL, default_terms TEXT, required_fields TEXT, clauses "
    "TEXT, "
    "trust_type TEXT DEFAULT 'all', category TEXT, state_variations TEXT)";

// The placeholders and required_fields are listed independently because they need not agree:
// successor_trustee requires one field, yet its text also uses GOVERNING_STATE.
struct ExpectedTemplate {
  std::string id;
  std::string category;
  // Compared as one whole string, so the order of the names and the commas without spaces both
  // matter.
  std::string required_fields;
  // Bare names, each listed once; the seed test adds the double braces before comparing.
  std::vector<std::string> placeholders; // in order of first appearance
  // Written with the brackets included, and a marker that occurred twice in a text would have to
  // be listed twice.
  std::vector<std::string> bracketed;    // in order of appearance
};

using V = std::vector<std::string>;
// Fits the seven asset texts that mention the date; the investment text has no EFFECTIVE_DATE and
// spells out its own list. This and kAssetFields must stay above kExpected, which copies them
// while the globals are initialised in order of definition.
const V kAssetParties = {"GRANTOR_NAME", "TRUSTEE_NAME", "TRUST_NAME",
                         "EFFECTIVE_DATE"};
// Shared by all eight asset rows. The effective date is not among the required fields, even for
// the texts that contain its placeholder.
const std::string kAssetFields = "grantor_name,trustee_name,trust_name";

// Seed order.
const std::vector<ExpectedTemplate> kExpected = {
    {"trust_declaration",
     "core",
     "trust_name,grantor_name,effective_date",
     {"EFFECTIVE_DATE", "GRANTOR_NAME", "TRUST_NAME"},
     {}},
    {"grantor_identification",
     "core",
     "grantor_name,grantor_address,grantor_city,grantor_state,grantor_zip",
     {"GRANTOR_NAME", "GRANTOR_ADDRESS", "GRANTOR_CITY", "GRANTOR_STATE",
      "GRANTOR_ZIP"},
     {}},
    {"trust_effective_date",
     "core",
     "effective_date,established_date",
     {"EFFECTIVE_DATE", "ESTABLISHED_DATE"},
     {}},
    {"revocability_statement", "core", "", {}, {}},
    {"irrevocability_statement", "core", "", {}, {}},
    {"trustee_appointment",
     "trustee",
     "trustee_name,trustee_address,trustee_city,trustee_state,trustee_zip",
     {"TRUSTEE_NAME", "TRUSTEE_ADDRESS", "TRUSTEE_CITY", "TRUSTEE_STATE",
      "TRUSTEE_ZIP"},
     {}},
    {"successor_trustee",
     "trustee",
     "successor_trustee_name",
     {"SUCCESSOR_TRUSTEE_NAME", "GOVERNING_STATE"},
     {}},
    {"trustee_powers", "trustee", "", {}, {}},
    {"trustee_compensation", "trustee", "", {"GOVERNING_STATE"}, {}},
    {"trustee_bond", "trustee", "", {}, {}},
    {"beneficiary_designation",
     "beneficiary",
     "beneficiary_name,beneficiary_relationship,beneficiary_percentage",
     {"BENEFICIARY_DETAILS"},
     {}},
    {"contingent_beneficiary",
     "beneficiary",
     "beneficiary_list",
     {"BENEFICIARY_LIST"},
     {}},
    {"distribution_standard",
     "distribution",
     "distribution_standard",
     {"DISTRIBUTION_STANDARD"},
     {}},
    {"trust_termination",
     "distribution",
     "remainder_distribution",
     {"REMAINDER_DISTRIBUTION"},
     {}},
    {"governing_law",
     "administrative",
     "governing_state",
     {"GOVERNING_STATE"},
     {}},
    {"spendthrift_clause",
     "special",
     "spendthrift_exceptions",
     {"SPENDTHRIFT_EXCEPTIONS"},
     {}},
    {"asset_assignment_real_estate",
     "administrative",
     kAssetFields,
     kAssetParties,
     {"[Property Address]"}},
    {"asset_assignment_bank_account",
     "administrative",
     kAssetFields,
     kAssetParties,
     {"[Account Number]", "[Institution]"}},
    {"asset_assignment_investment",
     "administrative",
     kAssetFields,
     {"GRANTOR_NAME", "TRUSTEE_NAME", "TRUST_NAME"},
     {"[Account Number]", "[Broker]"}},
    {"asset_assignment_vehicle",
     "administrative",
     kAssetFields,
     kAssetParties,
     {"[Year]", "[Make]", "[Model]", "[VIN]"}},
    {"asset_assignment_personal_property",
     "administrative",
     kAssetFields,
     kAssetParties,
     {}},
    {"asset_assignment_business",
     "administrative",
     kAssetFields,
     kAssetParties,
     {"[Business Name]", "[Ownership %]"}},
    {"asset_assignment_insurance",
     "administrative",
     kAssetFields,
     kAssetParties,
     {"[Policy Number]", "[Insurance Company]"}},
    {"asset_assignment_other",
     "administrative",
     kAssetFields,
     kAssetParties,
     {"[Asset Description]"}},
    {"age_based_vesting",
     "distribution",
     "vesting_age",
     {"VESTING_AGE", "TRUST_NAME"},
     {}},
};

// Texts other parts of the system rely on word for word: the declaration, the
// single placeholder the terms engine expands, the three quoted clauses, and
// the two asset texts that double as the transfer wording's fallbacks.
const std::map<std::string, std::string> kExactTexts = {
    {"trust_declaration", "THIS TRUST AGREEMENT (the \"Trust\") is made and "
                          "entered into as of {{EFFECTIVE_DATE}} by "
                          "and between {{GRANTOR_NAME}} (the \"Grantor\") and "
                          "the Trustee named herein. This Trust "
                          "shall be known as the {{TRUST_NAME}}."},
    {"beneficiary_designation", "{{BENEFICIARY_DETAILS}}"},
    {"governing_law", "This Trust shall be governed by and construed in "
                      "accordance with the laws of the State of "
                      "{{GOVERNING_STATE}}. The Trustee's principal place of "
                      "administration shall be "
                      "{{GOVERNING_STATE}}. All questions regarding the "
                      "validity of this Trust and the "
                      "interpretation of its provisions shall be determined by "
                      "the laws of {{GOVERNING_STATE}}."},
    {"asset_assignment_real_estate",
     "{{GRANTOR_NAME}} hereby transfers and conveys to {{TRUSTEE_NAME}}, as "
     "Trustee of the "
     "{{TRUST_NAME}}, the following real property: [Property Address]. This "
     "transfer is made "
     "pursuant to the terms of the {{TRUST_NAME}} dated {{EFFECTIVE_DATE}}."},
    {"age_based_vesting", "Upon reaching the age of {{VESTING_AGE}}, any "
                          "beneficiary entitled to receive "
                          "distributions from the {{TRUST_NAME}} shall become "
                          "entitled to receive their full vested "
                          "interest in the trust property. Prior to reaching "
                          "age {{VESTING_AGE}}, distributions shall "
                          "be made at the discretion of the Trustee for the "
                          "beneficiary's health, education, "
                          "maintenance, and support."},
    {"asset_assignment_insurance",
     "{{GRANTOR_NAME}} hereby assigns and transfers to {{TRUSTEE_NAME}}, "
     "Trustee of the "
     "{{TRUST_NAME}}, all right, title, and interest in the following "
     "insurance policy: [Policy "
     "Number] issued by [Insurance Company]. This assignment is effective as "
     "of "
     "{{EFFECTIVE_DATE}}."},
    {"asset_assignment_other",
     "{{GRANTOR_NAME}} hereby transfers and assigns to {{TRUSTEE_NAME}}, "
     "Trustee of the "
     "{{TRUST_NAME}}, all right, title, and interest in the following asset: "
     "[Asset "
     "Description]. This transfer is effective as of {{EFFECTIVE_DATE}}."},
};

// A vector of pairs rather than a map, so that the order of the states is part of the comparison.
// The order is CA, TX, FL, NY, NV, AZ, which is not alphabetical.
const std::vector<std::pair<std::string, std::string>> kGoverningLawVariations =
    {
        {"CA", "This Trust shall be governed by and construed in accordance "
               "with the laws of the "
               "State of California, including the California Trust Law "
               "(California Probate Code "
               "Division 9) and the California Uniform Trust Code."},
        {"TX", "This Trust shall be governed by and construed in accordance "
               "with the laws of the "
               "State of Texas, including the Texas Trust Code (Chapter 114 of "
               "the Texas Property "
               "Code)."},
        {"FL", "This Trust shall be governed by and construed in accordance "
               "with the laws of the "
               "State of Florida, including the Florida Trust Code (Chapter "
               "736 of the Florida "
               "Statutes)."},
        {"NY", "This Trust shall be governed by and construed in accordance "
               "with the laws of the "
               "State of New York, including the New York Estates, Powers and "
               "Trusts Law."},
        {"NV",
         "This Trust shall be governed by and construed in accordance with the "
         "laws of the "
         "State of Nevada, including the Nevada Trust Code (NRS Chapter 163)."},
        {"AZ", "This Trust shall be governed by and construed in accordance "
               "with the laws of the "
               "State of Arizona, including the Arizona Trust Code (Title 14, "
               "Chapter 11)."},
};

// One stored row, every column as text or NULL, in table order.
using Row = std::vector<std::optional<std::string>>;

// Collects the matches from left to right. With unique set, a repeat is dropped and the first
// occurrence keeps its place: the governing_law text holds {{GOVERNING_STATE}} three times, which
// gives one entry with unique and three without. A text with no match gives an empty vector.
V all_matches(const std::string &text, const std::regex &pattern, bool unique) {
  V out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    std::string match = it->str();
    // A linear search keeps the order of appearance, which a set would lose; the lists hold only a
    // handful of entries.
    if (unique && std::find(out.begin(), out.end(), match) != out.end())
      continue;
    out.push_back(match);
  }
  return out;
}

// GoogleTest makes a new fixture object for each test, so no test sees rows left by another and
// they can run in any order.
class SeedTemplatesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // An in-memory database lives only as long as its connection, so the one opened here is moved
    // into conn and serves the whole test. A fatal failure in SetUp keeps the test body from
    // running without a table.
    auto opened = sqlite::Connection::open(":memory:", SQLITE_OPEN_READWRITE |
                                                           SQLITE_OPEN_CREATE);
    ASSERT_TRUE(opened) << opened.error();
    conn = std::move(*opened);
    auto created = conn.exec(kTemplatesTable);
    ASSERT_TRUE(created) << created.error();
  }

  // The number of rows the statement added.
  std::int64_t run(const std::string &sql) {
    // ASSERT macros need a function returning void, so a failed statement is recorded with EXPECT
    // and the test goes on. The count must be read right after the statement, before anything else
    // runs on the connection.
    auto done = conn.execute(sql);
    EXPECT_TRUE(done) << done.error();
    return conn.changes();
  }

  std::int64_t count() {
    auto statement = conn.prepare("SELECT COUNT(*) FROM templates");
    EXPECT_TRUE(statement) << statement.error();
    auto n = sqlite::query_one(*statement,
                               [](sqlite::Statement &s) { return s.int64(0); });
    EXPECT_TRUE(n) << n.error();
    // A row count cannot be negative, so after a failed query -1 matches none of the expected
    // totals.
    return n.value_or(-1);
  }

  // id -> all columns, plus the ids in insertion order.
  std::vector<std::pair<std::string, Row>> rows() {
    std::vector<std::pair<std::string, Row>> out;
    // The table has a TEXT key, so rowid stays a separate hidden number that grows with each
    // insert, and sorting by it gives insertion order. Without the ORDER BY, SQLite promises no
    // order and the checks on id sequences would be unreliable.
    auto statement = conn.prepare(
        "SELECT id, name, description, type, default_terms, required_fields, "
        "clauses, "
        "trust_type, category, state_variations FROM templates ORDER BY rowid");
    EXPECT_TRUE(statement) << statement.error();
    if (!statement)
      return out;
    while (true) {
      auto more = statement->step();
      EXPECT_TRUE(more) << more.error();
      // Ends the loop both on an error, already recorded by the line before, and on the normal end
      // of the rows.
      if (!more || !*more)
        break;
      Row row;
      for (int i = 0; i < 10; ++i)
        row.push_back(statement->optional_text(i).value());
      // The id is stored twice, as the key and as row[0], so comparing two rows compares their ids
      // as well.
      out.emplace_back(*row[0], row);
    }
    return out;
  }

  sqlite::Connection conn;
};

// Walks the stored rows and kExpected side by side, so a template in the wrong place fails as
// surely as a missing one.
TEST_F(SeedTemplatesTest, SeedWritesTheTwentyFiveTemplatesInOrder) {
  EXPECT_EQ(run(seed_templates_sql()), 25);
  auto stored = rows();
  // Must be fatal, because the loop indexes stored with positions taken from kExpected.
  ASSERT_EQ(stored.size(), kExpected.size());

  std::map<std::string, int> per_category;
  const std::regex placeholder(R"(\{\{[A-Z_]+\}\})");
  const std::regex bracketed(R"(\[[^\]]*\])");
  for (std::size_t i = 0; i < kExpected.size(); ++i) {
    const auto &expected = kExpected[i];
    const auto &[id, row] = stored[i];
    // Adds the template id to each failure inside this pass, since the assertions themselves show
    // only the differing values.
    SCOPED_TRACE(expected.id);
    EXPECT_EQ(id, expected.id);
    EXPECT_EQ(row[3], "living");
    // The text is dereferenced on the next line, so a NULL here has to end the test first.
    ASSERT_TRUE(row[4].has_value());
    const std::string &terms = *row[4];
    EXPECT_EQ(row[5], expected.required_fields);
    EXPECT_EQ(row[6], std::nullopt) << "clauses is not written";
    EXPECT_EQ(row[8], expected.category);
    // Tallied from the stored column, not from kExpected, which gives the totals at the end a
    // source of their own: 5 + 5 + 2 + 3 + 9 + 1 = 25.
    ++per_category[row[8].value_or("")];
    // Three clauses are meant for some trust types only; the rest for all.
    const std::map<std::string, std::string> narrowed = {
        {"revocability_statement", "living,revocable"},
        {"irrevocability_statement", "irrevocable,testamentary,charitable,"
                                     "special_needs,asset_protection,custom"},
        {"spendthrift_clause", "special,asset_protection"}};
    // Ids not listed above must read back as "all". That is also the column's default, so a seed
    // that leaves the column out and one that writes "all" look the same here.
    const auto trust_type = narrowed.find(expected.id);
    EXPECT_EQ(row[7],
              trust_type == narrowed.end() ? "all" : trust_type->second);

    V want_placeholders;
    for (const auto &name : expected.placeholders)
      want_placeholders.push_back("{{" + name + "}}");
    EXPECT_EQ(all_matches(terms, placeholder, true), want_placeholders);
    // Duplicates are kept, so the bracketed markers must match in number as well as order; the
    // vehicle text, for example, must give exactly its four.
    EXPECT_EQ(all_matches(terms, bracketed, false), expected.bracketed);
    // Anything brace-like that is not a well-formed placeholder would reach the
    // user as is.
    EXPECT_EQ(
        std::count(terms.begin(), terms.end(), '{'),
        2 * static_cast<long>(all_matches(terms, placeholder, false).size()));
    EXPECT_EQ(terms.find_first_of("\r\n"), std::string::npos)
        << "one paragraph";

    // Only seven of the templates have their wording pinned; the others are checked through their
    // markers alone. A key in kExactTexts that matches no expected id would never be looked up, so
    // renaming a template means renaming it there too.
    auto exact = kExactTexts.find(expected.id);
    if (exact != kExactTexts.end()) {
      EXPECT_EQ(terms, exact->second);
    }
    // The state texts of governing_law have a test of their own below; no other template may carry
    // any.
    if (expected.id != "governing_law") {
      EXPECT_EQ(row[9], std::nullopt);
    }
  }
  EXPECT_EQ(per_category, (std::map<std::string, int>{{"core", 5},
                                                      {"trustee", 5},
                                                      {"beneficiary", 2},
                                                      {"distribution", 3},
                                                      {"administrative", 9},
                                                      {"special", 1}}));
}

// Reads the column back as JSON and compares states, wording and order with
// kGoverningLawVariations.
TEST_F(SeedTemplatesTest, GoverningLawCarriesTheSixStateTexts) {
  run(seed_templates_sql());
  auto statement = conn.prepare(
      "SELECT state_variations FROM templates WHERE id = 'governing_law'");
  ASSERT_TRUE(statement) << statement.error();
  auto text = sqlite::query_one(*statement,
                                [](sqlite::Statement &s) { return s.text(0); });
  ASSERT_TRUE(text) << text.error();

  // The ordered variant keeps members as they stand in the text, whereas the default json type
  // would sort them to AZ, CA, FL, NV, NY, TX and the comparison would fail. The final false turns
  // parse errors into a discarded value instead of an exception, which the next line checks.
  auto parsed = nlohmann::ordered_json::parse(*text, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded()) << *text;
  ASSERT_TRUE(parsed.is_object());
  std::vector<std::pair<std::string, std::string>> members;
  for (const auto &[state, value] : parsed.items()) {
    // Checked before get, which throws when the value is not a string.
    ASSERT_TRUE(value.is_string()) << state;
    members.emplace_back(state, value.get<std::string>());
  }
  EXPECT_EQ(members, kGoverningLawVariations);
}

// The migrations must succeed and skip ids that are already there, since run() also records a
// failure when a statement is refused.
TEST_F(SeedTemplatesTest, MigrationsAddNothingAfterTheSeed) {
  run(seed_templates_sql());
  auto before = rows();
  // Without this check an empty list would pass, as the loop below would run nothing.
  ASSERT_EQ(migration3_statements().size(), 7u);
  for (const auto &statement : migration3_statements())
    EXPECT_EQ(run(statement), 0);
  EXPECT_EQ(run(migration9_sql()), 0);
  // Compares full contents, so a migration that altered an existing row would show up as well as
  // one that added a row.
  EXPECT_EQ(rows(), before);
}

// Keeps a copy of the seeded rows, empties the table and lets each migration fill it, so the SQL
// in the seed and in the migrations cannot drift apart unnoticed.
TEST_F(SeedTemplatesTest, MigrationsOnAnEmptyTableWriteTheSeedRows) {
  run(seed_templates_sql());
  std::map<std::string, Row> seeded;
  for (auto &[id, row] : rows())
    seeded[id] = row;
  ASSERT_TRUE(conn.exec("DELETE FROM templates"));

  for (const auto &statement : migration3_statements())
    EXPECT_EQ(run(statement), 1);
  auto after3 = rows();
  V ids3;
  for (const auto &[id, row] : after3) {
    ids3.push_back(id);
    // An id the seed does not know makes the map create a row with no columns, which never equals
    // a stored row of ten, so the comparison fails as it should.
    EXPECT_EQ(row, seeded[id]) << id;
  }
  EXPECT_EQ(ids3,
            (V{"asset_assignment_real_estate", "asset_assignment_bank_account",
               "asset_assignment_investment", "asset_assignment_vehicle",
               "asset_assignment_personal_property",
               "asset_assignment_business", "age_based_vesting"}));

  // Emptied again so that the rows read next come from migration 9 alone; otherwise the seven from
  // migration 3 would still be among them, making nine.
  ASSERT_TRUE(conn.exec("DELETE FROM templates"));
  EXPECT_EQ(run(migration9_sql()), 2);
  V ids9;
  for (const auto &[id, row] : rows()) {
    ids9.push_back(id);
    EXPECT_EQ(row, seeded[id]) << id;
  }
  EXPECT_EQ(ids9, (V{"asset_assignment_insurance", "asset_assignment_other"}));
}

// The text must stay as seeded while the three required fields, name, relationship and percentage,
// give way to the single beneficiary_details.
TEST_F(SeedTemplatesTest, MigrationSevenRenamesTheBeneficiaryField) {
  run(seed_templates_sql());
  EXPECT_EQ(run(migration7_sql()), 1);
  auto statement =
      conn.prepare("SELECT default_terms, required_fields FROM templates WHERE "
                   "id = 'beneficiary_designation'");
  ASSERT_TRUE(statement) << statement.error();
  // The statement has to be stepped onto its row before the columns can be read.
  ASSERT_TRUE(statement->step().value());
  EXPECT_EQ(statement->text(0).value(), "{{BENEFICIARY_DETAILS}}");
  EXPECT_EQ(statement->text(1).value(), "beneficiary_details");
}

TEST_F(SeedTemplatesTest, SeedIsRefusedAsAWholeWhenAnyIdExists) {
  run(seed_templates_sql());
  // Goes to the connection directly, because run() would record the expected refusal as a test
  // failure.
  auto again = conn.execute(seed_templates_sql());
  EXPECT_FALSE(again);
  EXPECT_EQ(count(), 25);

  // A table holding only some templates keeps exactly those.
  ASSERT_TRUE(conn.exec("DELETE FROM templates"));
  run(migration9_sql());
  // This is the stronger case. In seed order 22 templates come before asset_assignment_insurance,
  // the first id that clashes, so a seed that kept its earlier rows would leave more than the 2
  // counted below.
  EXPECT_FALSE(conn.execute(seed_templates_sql()));
  EXPECT_EQ(count(), 2);
}

} // namespace
} // namespace vellacorde::db
