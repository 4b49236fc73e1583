// The placeholder values of a trust (build_entity_data).
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "services/bidi_text.hpp"
#include "terms/terms_fixture.hpp"

namespace vellacorde::testing {
namespace {

using Expect = std::map<std::string, std::string>; // "<absent>" for a name not in the map

// Checks just the names listed, so other names in the map go unnoticed. To require that a name is
// missing, list it with "<absent>".
void expect_values(const services::ValueMap &map, const Expect &expected) {
  for (const auto &[name, value] : expected)
    EXPECT_EQ(value_of(map, name), value) << name;
}

// Here the blank is a value in the map itself, used for lists that have no entries, and not
// something the filling step adds.
constexpr const char *kBlank = "_____________________";

// Pins what each name holds when the trust has no people, assets or clause configuration.
TEST(TermsValues, TrustWithoutRecords) {
  TermsDb t;
  t.add_trust("t1", "living", "CA");
  auto map = t.values("t1");
  // Missing data takes several forms, and they fill differently. GRANTOR_NAME is present but
  // empty, so its placeholder vanishes; GRANTOR_ADDRESS is absent, so the final terms show the
  // blank and the transfer wording keeps the placeholder. Others carry ready text, such as "the
  // Primary Beneficiary". Changing one form to another changes documents even though no data
  // changed.
  expect_values(map, {{"GRANTOR_NAME", ""},
                      {"GRANTOR_VERSION_NAME", ""},
                      {"GRANTOR_ADDRESS", "<absent>"},
                      {"TRUSTEE_NAME", "<absent>"},
                      {"DISTRIBUTION_STANDARD", "<absent>"},
                      {"SUCCESSOR_TRUSTEE_NAME", "<absent>"},
                      {"CO_TRUSTEE_NAMES", kBlank},
                      {"BENEFICIARY_LIST", kBlank},
                      {"BENEFICIARY_NAME", "<absent>"},
                      {"SPENDTHRIFT_EXCEPTIONS", "<absent>"},
                      {"REMAINDER_DISTRIBUTION", "the Primary Beneficiary"},
                      {"VESTING_AGE", "25"},
                      {"TRUST_PROTECTOR_NAME", "<absent>"},
                      {"TRUST_NAME", "Family Trust"},
                      {"TRUST_TYPE", "living"},
                      {"TRUST_STATE", "CA"},
                      {"GOVERNING_STATE", "CA"},
                      {"EFFECTIVE_DATE", "2026-02-03"},
                      {"ESTABLISHED_DATE", ""},
                      {"TOTAL_ASSET_VALUE", "$0.00"},
                      {"ASSET_ALLOCATION", "No specific asset allocations designated."}});
  // A trust id that names no trust: the record names are absent, the others as above.
  auto none = t.values("nobody");
  // An unknown trust id gives a map and not an error. REVOCABILITY_STATEMENT goes missing with the
  // record, since it is derived from the trust's type.
  expect_values(none, {{"TRUST_NAME", "<absent>"},
                       {"REVOCABILITY_STATEMENT", "<absent>"},
                       {"GRANTOR_NAME", ""},
                       {"TOTAL_ASSET_VALUE", "$0.00"}});
}

// Primary means is_primary is exactly 1. The primaries supply the joined names, the percentage
// total and the details, and the first of them supplies the relationship, city and conditions,
// even when a contingent row was stored before it. Without a primary, the first row stands in for
// them and is labelled Contingent. The remainder goes to those who are not primary.
TEST(TermsValues, Beneficiaries) {
  struct Row {
    std::string name;
    // JSON and not a number, so that a case can store NULL.
    Json percentage;
    Json is_primary;
    // Stays NULL when a row gives no conditions, which leads to the restraint text just as
    // conditions without the word do.
    Json conditions = nullptr;
  };
  struct Case {
    const char *label;
    std::vector<Row> rows;
    Expect expected;
  };
  // Shared by cases with 50.9 and 50.5, which both drop to 50.
  const std::string a50 = "A shall receive 50% of any distributions made under this Trust.";
  // Each percentage is cut to a whole number before adding: 50.9 and 49.9 give 50 + 49 = 99, where
  // cutting the sum 100.8 would give 100. Cutting goes toward zero, so -33.9 becomes -33. Both the
  // single value and the sum are held within the signed 32-bit range: 1e12 becomes 2147483647, and
  // adding 2000000000 leaves it there, while twice -2000000000 stops at -2147483648.
  const Case cases[] = {
      {"two primaries and a contingent",
       {{"A", 50.9, 1}, {"B", 49.9, 1}, {"C", 10, 0}},
       {{"BENEFICIARY_LIST", "A, B, C"},
        {"BENEFICIARY_NAME", "A, B"},
        {"BENEFICIARY_PERCENTAGE", "99%"},
        {"PRIMARY_OR_CONTINGENT", "Primary"},
        {"BENEFICIARY_DETAILS",
         a50 + " B shall receive 49% of any distributions made under this Trust."},
        {"REMAINDER_DISTRIBUTION", "C"},
        {"BENEFICIARY_RELATIONSHIP", "rel-A"},
        {"BENEFICIARY_CITY", "City-A"}}},
      {"primary after a contingent row",
       {{"C", 10, 0}, {"A", 50.5, 1}},
       {{"BENEFICIARY_NAME", "A"},
        {"BENEFICIARY_PERCENTAGE", "50%"},
        {"BENEFICIARY_DETAILS", a50},
        {"BENEFICIARY_RELATIONSHIP", "rel-A"},
        {"REMAINDER_DISTRIBUTION", "C"}}},
      {"only contingent (NULL, 0 and 2 are not primary)",
       {{"X", 33.9, nullptr}, {"Y", 20, 0}, {"Z", 5, 2}},
       {{"BENEFICIARY_NAME", "X"},
        {"BENEFICIARY_PERCENTAGE", "33%"},
        {"PRIMARY_OR_CONTINGENT", "Contingent"},
        {"BENEFICIARY_DETAILS", "X shall receive 33% of any distributions made under this Trust."},
        {"BENEFICIARY_RELATIONSHIP", "rel-X"},
        {"REMAINDER_DISTRIBUTION", "X, Y, Z"}}},
      {"NULL percentage reads as 0",
       {{"P", nullptr, 1}},
       {{"BENEFICIARY_PERCENTAGE", "0%"},
        {"BENEFICIARY_DETAILS", "P shall receive 0% of any distributions made under this Trust."}}},
      {"negative fraction drops toward zero",
       {{"N", -33.9, 0}},
       {{"BENEFICIARY_PERCENTAGE", "-33%"}}},
      {"out-of-range percentages saturate",
       {{"Big", 1e12, 1}, {"Big2", 2e9, 1}},
       {{"BENEFICIARY_PERCENTAGE", "2147483647%"},
        {"BENEFICIARY_DETAILS",
         "Big shall receive 2147483647% of any distributions made under this Trust. Big2 shall "
         "receive 2000000000% of any distributions made under this Trust."}}},
      {"negative total saturates",
       {{"M1", -2e9, 1}, {"M2", -2e9, 1}},
       {{"BENEFICIARY_PERCENTAGE", "-2147483648%"}}},
      {"conditions mention Spendthrift in any case",
       {{"S", 100, 1, "Subject to SPENDTHRIFT rules"}},
       {{"SPENDTHRIFT_EXCEPTIONS", "Notwithstanding the spendthrift protection, the Trustee may "
                                   "make distributions to satisfy legal obligations."}}},
      {"empty conditions give the restraint text",
       {{"S", 100, 1}},
       {{"SPENDTHRIFT_EXCEPTIONS", "No beneficiary shall have the power to anticipate, assign, or "
                                   "encumber their interest."}}},
      {"conditions of the first primary decide",
       {{"C", 0, 0, "spendthrift"}, {"P", 100, 1, "none"}},
       {{"SPENDTHRIFT_EXCEPTIONS", "No beneficiary shall have the power to anticipate, assign, or "
                                   "encumber their interest."}}},
      {"full Unicode lower-casing",
       {{"S", 100, 1, "SPENDTHRİFT"}}, // dotted capital I lower-cases to i + combining dot
       {{"SPENDTHRIFT_EXCEPTIONS", "No beneficiary shall have the power to anticipate, assign, or "
                                   "encumber their interest."}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    // A new database for each case, so rows of one case can't change the totals and lists of the
    // next.
    TermsDb t;
    t.add_trust("t1");
    for (const auto &row : c.rows)
      t.add_beneficiary("t1", row.name, row.percentage, row.is_primary, row.conditions);
    // Reveal has to be on because some cases check BENEFICIARY_CITY, which would otherwise read
    // "****".
    expect_values(t.values("t1", /*reveal=*/true), c.expected);
  }
}

// One value of the wrong type fails the whole map; no partial map comes back with the bad record
// skipped.
TEST(TermsValues, UnreadableBeneficiaryFailsTheMap) {
  TermsDb t;
  t.add_trust("t1");
  // SQLite keeps a text it can't turn into a number as text, whatever the column's declared type,
  // so this row can be stored and the error appears on reading.
  t.add_beneficiary("t1", "A", "fifty", 1);
  auto map = services::TermsService::build_entity_data(t.conn(), t.session, "t1", false);
  ASSERT_FALSE(map);
  // The column's position in the beneficiary record's statement, as get_entities reads it.
  EXPECT_EQ(map.error(), "Invalid column type Text at index: 11, name: percentage");
  TermsDb u;
  u.add_trust("t1");
  // 1.5 has no exact integer form, so it stays a real. The reader rejects it and doesn't round it
  // to a flag.
  u.add_beneficiary("t1", "A", 10, 1.5);
  map = services::TermsService::build_entity_data(u.conn(), u.session, "t1", false);
  ASSERT_FALSE(map);
  EXPECT_EQ(map.error(), "Invalid column type Real at index: 12, name: is_primary");
}

// The age is the first run of digits in the custom text of the age_based_vesting entry, or 25 when
// that gives none.
TEST(TermsValues, VestingAge) {
  struct Case {
    const char *label;
    std::optional<std::string> config; // none: no configuration row
    std::string expected;
  };
  // The digits are copied as text and not converted to a number: "030" keeps its zero, and
  // Arabic-Indic or fullwidth digits keep their script. "Upon reaching age 30 or 35" gives 30. The
  // search stops at the first entry with the right id, so a null text there gives 25 although a
  // later entry says 40. An entry that is not included in the terms still sets the age.
  const Case cases[] = {
      {"first digit run",
       R"([{"clause_id":"age_based_vesting","custom_text":"Upon reaching age 30 or 35"}])", "30"},
      {"leading zero kept", R"([{"clause_id":"age_based_vesting","custom_text":"age 030"}])",
       "030"},
      {"Arabic-Indic digits", R"([{"clause_id":"age_based_vesting","custom_text":"العمر ٣٠"}])",
       "٣٠"},
      {"fullwidth digits", R"([{"clause_id":"age_based_vesting","custom_text":"age ３５."}])",
       "３５"},
      {"not included still counts",
       R"([{"clause_id":"age_based_vesting","is_included":false,"custom_text":"21"}])", "21"},
      {"first matching entry decides",
       R"([{"clause_id":"age_based_vesting","custom_text":null},
           {"clause_id":"age_based_vesting","custom_text":"40"}])",
       "25"},
      {"no digit", R"([{"clause_id":"age_based_vesting","custom_text":"adulthood"}])", "25"},
      {"empty custom text", R"([{"clause_id":"age_based_vesting","custom_text":""}])", "25"},
      {"no such entry", R"([{"clause_id":"other","custom_text":"50"}])", "25"},
      {"not an array", R"({"clause_id":"age_based_vesting","custom_text":"50"})", "25"},
      {"no configuration row", std::nullopt, "25"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    TermsDb t;
    t.add_trust("t1");
    // With no configuration row the values can still be built, although the final terms of such a
    // trust fail.
    if (c.config)
      t.set_config("t1", *c.config);
    EXPECT_EQ(value_of(t.values("t1"), "VESTING_AGE"), c.expected);
  }
}

// The first part checks what the powers of the primary trustee decide, the second how roles select
// trustees when none is primary.
TEST(TermsValues, Trustees) {
  struct Case {
    Json powers;
    std::string distribution;
    std::string bond;
  };
  const std::string hems = "health, education, maintenance, and support (HEMS)";
  const std::string sole = "sole discretion of the Trustee";
  const std::string no_bond = "No bond shall be required of any Trustee in any jurisdiction.";
  const std::string bond = "Bond may be required in accordance with applicable state law.";
  // Powers are searched as text with case respected: "make_distributions" contains "distribution"
  // and selects the HEMS standard, while "Distribution" doesn't. The bond is waived by
  // "no_bond_required" or "bond_waived", also when it follows another power, but not by "No_Bond".
  // NULL powers give the sole discretion and bond texts.
  const Case cases[] = {
      {"make_distributions,invest", hems, bond},
      {"Distribution", sole, bond},
      {"no_bond_required", sole, no_bond},
      {"sell,bond_waived", sole, no_bond},
      {"No_Bond", sole, bond},
      {nullptr, sole, bond},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.powers.dump());
    TermsDb t;
    t.add_trust("t1");
    t.add_trustee("t1", "Pat", "primary", c.powers);
    // A second primary trustee without powers, who must replace neither the name nor the texts
    // derived from the first one's powers.
    t.add_trustee("t1", "Second", "primary");
    auto map = t.values("t1");
    // The address was stored as NULL, yet the name is present with an empty value because there is
    // a trustee record. Without a primary trustee, TRUSTEE_NAME and TRUSTEE_PHONE are absent, as
    // the second part shows.
    expect_values(map, {{"TRUSTEE_NAME", "Pat"},
                        {"TRUSTEE_ADDRESS", ""},
                        {"DISTRIBUTION_STANDARD", c.distribution},
                        {"BOND_STATEMENT", c.bond}});
  }

  TermsDb t;
  t.add_trust("t1");
  t.add_trustee("t1", "Sam", "successor");
  t.add_trustee("t1", "Sue", "successor");
  t.add_trustee("t1", "Cy", "co_trustee");
  t.add_trustee("t1", "Co", "co_trustee");
  // The capital letter keeps this trustee from counting as primary, so the trustee names below
  // stay absent.
  t.add_trustee("t1", "Pete", "Primary");
  // Of the successors just the first is named, while all co-trustees are joined. "Cy, Co" is the
  // order in which they were added, not the alphabetical one.
  expect_values(t.values("t1"), {{"TRUSTEE_NAME", "<absent>"},
                                 {"TRUSTEE_PHONE", "<absent>"},
                                 {"BOND_STATEMENT", "<absent>"},
                                 {"SUCCESSOR_TRUSTEE_NAME", "Sam"},
                                 {"CO_TRUSTEE_NAMES", "Cy, Co"}});
}

// The exact types "living" and "revocable" give the revocable texts, and the other types listed
// give the irrevocable ones. "Living" with a capital is therefore irrevocable.
TEST(TermsValues, RevocabilityByType) {
  const std::string sn = "This Trust contains special needs provisions for beneficiaries receiving "
                         "government benefits. Distributions shall be made in a manner that "
                         "preserves eligibility for means-tested benefits.";
  const std::string ch = "This Trust is a charitable remainder trust. Upon termination, the "
                         "remainder shall be distributed to qualified charitable organizations.";
  struct Case {
    const char *type;
    bool revocable;
    bool special_needs;
    bool charitable;
  };
  const Case cases[] = {
      {"living", true, false, false},        {"revocable", true, false, false},
      {"Living", false, false, false},       {"irrevocable", false, false, false},
      {"special_needs", false, true, false}, {"charitable", false, false, true},
      {"custom", false, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    TermsDb t;
    t.add_trust("t1", c.type);
    auto map = t.values("t1");
    // The special needs and charitable texts exist for their own type alone. For other types the
    // name is absent and not empty, so a clause using it would show the blank.
    expect_values(map,
                  {{"TRUST_TYPE", c.type},
                   {"REVOCABILITY_STATEMENT", c.revocable ? "revocable" : "irrevocable"},
                   {"REVOCABILITY_LANGUAGE", c.revocable ? "expressly retains" : "does not retain"},
                   {"REVOCABILITY_POWER",
                    c.revocable ? "to amend, revoke, or terminate this Trust"
                                : "to amend or modify this Trust only as provided in its terms"},
                   {"SPECIAL_NEEDS_BENEFICIARY", c.special_needs ? sn : "<absent>"},
                   {"CHARITABLE_BENEFICIARY", c.charitable ? ch : "<absent>"}});
  }
}

// The loop checks how the total is added and written; the part after it checks which assets appear
// in the allocation.
TEST(TermsValues, AssetTotalAndAllocation) {
  struct Case {
    std::vector<Json> values;
    std::string total;
  };
  // Values are added as whole cents and then split: 150000 + 2550 = 152550 gives $1525.50. There
  // is no thousands separator, a NULL value adds nothing, and a negative total has its sign after
  // the dollar sign.
  const Case cases[] = {
      {{150000, 2550}, "$1525.50"}, {{1234567}, "$12345.67"}, {{}, "$0.00"},
      {{100, nullptr}, "$1.00"},    {{-1234}, "$-12.34"},
  };
  for (const auto &c : cases) {
    TermsDb t;
    t.add_trust("t1");
    // Numbers the assets so that each gets its own name, and with it its own row id.
    int n = 0;
    for (const auto &v : c.values)
      t.add_asset("t1", "asset" + std::to_string(n++), v);
    EXPECT_EQ(value_of(t.values("t1"), "TOTAL_ASSET_VALUE"), c.total);
  }

  TermsDb t;
  t.add_trust("t1");
  t.add_asset("t1", "House", 100);
  t.add_asset("t1", "Car", 100);
  t.add_asset("t1", "Boat", 100);
  t.add_beneficiary("t1", "A", 50, 1);
  t.add_beneficiary("t1", "B", 50, 1);
  // The ids are put together the way the fixture's helpers build them, so asset House of t1 is
  // "t1-a-House". Car is linked to nobody.
  for (const auto &[asset, beneficiary] : std::vector<std::pair<std::string, std::string>>{
           {"House", "A"}, {"House", "B"}, {"Boat", "B"}})
    t.run("INSERT INTO asset_beneficiaries (asset_id, beneficiary_id, trust_id) VALUES (?, ?, ?)",
          {"t1-a-" + asset, "t1-b-" + beneficiary, "t1"});
  // One line for each asset that has a beneficiary, so Car is left out. The assets keep the order
  // in which they were added, with House before Boat.
  EXPECT_EQ(value_of(t.values("t1"), "ASSET_ALLOCATION"), "House: A, B\nBoat: B");
}

// Names come from all grantors, but the contact fields come from the first one: Bob's address
// appears nowhere.
TEST(TermsValues, GrantorsAndTheirSnapshots) {
  TermsDb t;
  t.add_trust("t1");
  t.add_grantor("t1", "Ann", "1 Main St");
  t.add_grantor("t1", "Bob", "2 Side St");
  auto map = t.values("t1", /*reveal=*/true);
  // No snapshots are stored yet, so GRANTOR_VERSION_NAME falls back to the current names.
  expect_values(map, {{"GRANTOR_NAME", "Ann, Bob"},
                      {"GRANTOR_VERSION_NAME", "Ann, Bob"},
                      {"GRANTOR_ADDRESS", "1 Main St"},
                      {"GRANTOR_CITY", "Springfield"},
                      {"GRANTOR_EMAIL", "g@example.com"}});
  // Snapshots hold earlier names, each once.
  for (const auto &[id, grantor, name] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"v1", "t1-g-Ann", "Ann Old"}, {"v2", "t1-g-Ann", "Ann Old"}, {"v3", "t1-g-Bob", "Bob"}})
    t.run("INSERT INTO grantor_versions (id, grantor_id, version, name) VALUES (?, ?, 1, ?)",
          {id, grantor, name});
  // Once there are snapshots their names replace the current ones: "Ann" is gone from this value,
  // and v1 and v2 with the same name count once.
  EXPECT_EQ(value_of(t.values("t1"), "GRANTOR_VERSION_NAME"), "Ann Old, Bob");
  // A NULL snapshot name cannot be read.
  t.run("INSERT INTO grantor_versions (id, grantor_id, version, name) VALUES ('v4', 't1-g-Bob', 2, "
        "NULL)");
  // Called directly because the fixture's values helper would record the expected error as a test
  // failure.
  auto failed = services::TermsService::build_entity_data(t.conn(), t.session, "t1", false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Invalid column type Null at index: 0, name: name");
}

TEST(TermsValues, TrustProtector) {
  TermsDb t;
  t.add_trust("t1");
  t.run("INSERT INTO trust_protectors (id, trust_id, name, powers) VALUES ('p1', 't1', NULL, '')");
  t.run("INSERT INTO trust_protectors (id, trust_id, name, powers) VALUES ('p2', 't1', 'Named', "
        "'veto')");
  // Name and powers are chosen separately. The NULL name of p1 is not made good by the name of p2,
  // whereas the empty powers of p1 are passed over for "veto".
  expect_values(t.values("t1"),
                {{"TRUST_PROTECTOR_NAME", "<absent>"}, {"TRUST_PROTECTOR_POWERS", "veto"}});
}

// Protected values: decrypted with reveal on, hidden (never ciphertext, never a part of the
// value) with reveal off; a plain value in a protected column is hidden too.
class TermsReveal : public ::testing::Test {
protected:
  // The key the session holds. It is written as hex because hold_key, encrypt_with_key_hex and
  // DataKey::from_hex take it in that form.
  static constexpr const char *kKey =
      "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  // Never held by a session here, so a value sealed with it stands for one that can't be
  // decrypted.
  static constexpr const char *kOtherKey =
      "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";
  static void hold_key(TestDb &t) { t.hold_key(kKey); }
  // Encrypts a plain text as a stored value. On failure it marks the test and returns an empty
  // string, since a fatal assertion can't be used in a function that returns a value.
  static std::string sealed(const char *key, const std::string &plain) {
    auto value = testing::encrypt_with_key_hex(key, plain);
    EXPECT_TRUE(value.has_value());
    return value.value_or("");
  }
};

// Builds the map from the same rows with the flag on and off, first with the key held and then
// after the session restarts without it.
TEST_F(TermsReveal, ProtectedFieldsByRevealFlag) {
  TermsDb t;
  hold_key(t);
  t.add_trust("t1");
  std::string grantor_address = sealed(kKey, "12 Oak Lane");
  std::string trustee_address = sealed(kKey, "9 Elm");
  // Sealed with the other key, so even with reveal on the session can't open it.
  std::string beneficiary_address = sealed(kOtherKey, "77 Pine Road");
  t.add_grantor("t1", "Ann", grantor_address);
  t.add_trustee("t1", "Pat", "primary", nullptr, trustee_address);
  t.add_beneficiary("t1", "Bea", 100, 1, nullptr, beneficiary_address);

  // A value that can't be decrypted doesn't fail the map; with reveal on it is returned exactly as
  // stored.
  auto on = t.values("t1", true);
  expect_values(on, {{"GRANTOR_ADDRESS", "12 Oak Lane"},
                     {"GRANTOR_CITY", "Springfield"}, // plain text reads the same either way
                     {"TRUSTEE_ADDRESS", "9 Elm"},
                     {"BENEFICIARY_ADDRESS", beneficiary_address}}); // another key: as stored

  // The mask is the same four characters for each protected field, whether the stored text was
  // encrypted with the held key, encrypted with another key or plain, so it tells nothing about
  // the content or its length.
  auto off = t.values("t1", false);
  expect_values(off, {{"GRANTOR_ADDRESS", "****"},
                      {"GRANTOR_CITY", "****"},
                      {"TRUSTEE_ADDRESS", "****"},
                      {"BENEFICIARY_ADDRESS", "****"}});

  // No value but the protected ones depends on the flag.
  for (const auto &[name, value] : on) {
    // Protected fields are recognised by the ending of their names. The remaining names must agree
    // between the two maps, and one missing from the masked map would read "<absent>" and fail.
    const bool is_protected =
        std::regex_search(name, std::regex("_(ADDRESS|CITY|STATE|ZIP|EMAIL|PHONE)$"));
    if (!is_protected) {
      EXPECT_EQ(value_of(off, name), value) << name;
    }
  }

  // Without a held key every encrypted value is masked entirely.
  t.restart_session(true);
  expect_values(t.values("t1", false), {{"GRANTOR_ADDRESS", "****"}, {"TRUSTEE_ADDRESS", "****"}});
  // With reveal on and no key the stored text comes back unchanged, as for a value sealed with
  // another key. The masking depends on the flag, not on whether decryption worked.
  expect_values(t.values("t1", true), {{"GRANTOR_ADDRESS", grantor_address}});
}

// Works on a session alone, without a database. What can't be decrypted is returned unchanged, be
// it plain text, an empty string or a value under another key.
TEST_F(TermsReveal, MaybeDecrypt) {
  encryption::Session session;
  encryption::hold_data_key(session, *encryption::DataKey::from_hex(kKey));
  std::string stored = sealed(kKey, "secret");
  EXPECT_EQ(services::TermsService::maybe_decrypt(session, stored), "secret");
  EXPECT_EQ(services::TermsService::maybe_decrypt(session, "12345678"), "12345678");
  EXPECT_EQ(services::TermsService::maybe_decrypt(session, ""), "");
  std::string foreign = sealed(kOtherKey, "secret");
  // Neither an error nor a mask: hiding such a value is left to build_entity_data with reveal off.
  EXPECT_EQ(services::TermsService::maybe_decrypt(session, foreign), foreign);
}

// The preview must go through the masked values, while the final terms of the same trust can show
// the address when asked to.
TEST_F(TermsReveal, PreviewShowsNoCiphertext) {
  TermsDb t;
  hold_key(t);
  t.add_trust("t1");
  std::string address = sealed(kKey, "12 Oak Lane");
  t.add_grantor("t1", "Ann", address);
  // The entry gives neither clause_id nor order, which an entry with its own text can do without.
  t.set_config("t1", R"([{"is_included":true,"custom_text":"At {{GRANTOR_ADDRESS}}."}])");
  std::string preview = t.call("generate_terms_preview_command", {{"trustId", "t1"}});
  EXPECT_EQ(preview, Json("At ****.\n\n").dump());
  EXPECT_EQ(preview.find(address), std::string::npos);
  // Same rows and same clause; the reveal flag alone makes the difference.
  EXPECT_EQ(t.final_terms("t1", true), "At 12 Oak Lane.\n\n");
}

// Mixes right-to-left and Latin names in each kind of list and checks the exact places where
// isolates are put.
TEST(TermsValues, TheDocumentFormIsolatesEachRightToLeftRecordText) {
  // The Unicode characters first strong isolate and pop directional isolate. Text between them
  // takes its direction from its own first strong letter and doesn't reorder the text around it.
  const std::string fsi = "\u2068", pdi = "\u2069";
  const std::string arabic = "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF"; // محمد
  const std::string hebrew = "\xD7\xA9\xD7\xA8\xD7\x94";         // שרה
  const std::string hebrew2 = "\xD7\x9B\xD7\x94\xD7\x9F";        // כהן
  auto iso = [&](const std::string &s) { return fsi + s + pdi; };
  TermsDb t;
  t.add_trust("t1", "living", "CA", arabic + " Trust");
  // An address of two lines, with Arabic in the first one alone.
  t.add_grantor("t1", arabic, "12 " + arabic + "\nApt 3");
  t.add_grantor("t1", "Bob");
  t.add_trustee("t1", hebrew, "primary", "distribution");
  t.add_trustee("t1", hebrew2, "co_trustee");
  t.add_trustee("t1", "Cy", "co_trustee");
  t.add_beneficiary("t1", arabic, 50, 1);
  t.add_beneficiary("t1", "Dee", 50, 1);
  // The one contingent beneficiary, so REMAINDER_DISTRIBUTION holds a single isolated name and the
  // details leave this name out.
  t.add_beneficiary("t1", hebrew, 0, 0);
  t.add_asset("t1", hebrew + " 2", 100);
  t.run("INSERT INTO asset_beneficiaries (asset_id, beneficiary_id, trust_id) VALUES (?, ?, ?)",
        {"t1-a-" + hebrew + " 2", "t1-b-" + arabic, "t1"});

  auto isolated = services::TermsService::build_entity_data(t.conn(), t.session, "t1", true,
                                                            services::ValueForm::isolated);
  ASSERT_TRUE(isolated) << isolated.error();
  // Each name of a list by itself, so the list keeps its order; each line of a text by itself.
  const std::string share = " shall receive 50% of any distributions made under this Trust.";
  // Text without right-to-left letters gets no isolate, so Bob, Dee, Cy and "Apt 3" stay bare. In
  // the address the whole first line is wrapped, number included, and the isolate closes before
  // the line break. In lists and sentences the separators and the fixed English words stay
  // outside, which keeps "A, B" in reading order.
  expect_values(*isolated,
                {{"TRUST_NAME", iso(arabic + " Trust")},
                 {"TRUST_STATE", "CA"},
                 {"GRANTOR_NAME", iso(arabic) + ", Bob"},
                 {"GRANTOR_VERSION_NAME", iso(arabic) + ", Bob"},
                 {"GRANTOR_ADDRESS", iso("12 " + arabic) + "\nApt 3"},
                 {"GRANTOR_CITY", "Springfield"},
                 {"TRUSTEE_NAME", iso(hebrew)},
                 {"DISTRIBUTION_STANDARD", "health, education, maintenance, and support (HEMS)"},
                 {"CO_TRUSTEE_NAMES", iso(hebrew2) + ", Cy"},
                 {"BENEFICIARY_LIST", iso(arabic) + ", Dee, " + iso(hebrew)},
                 {"BENEFICIARY_NAME", iso(arabic) + ", Dee"},
                 {"BENEFICIARY_DETAILS", iso(arabic) + share + " Dee" + share},
                 {"REMAINDER_DISTRIBUTION", iso(hebrew)},
                 {"ASSET_ALLOCATION", iso(hebrew + " 2") + ": " + iso(arabic)}});

  // The plain form is the map as the preview has it; the isolated one differs from it only by
  // its isolates.
  const auto plain = t.values("t1", /*reveal=*/true);
  // Equal sizes, together with finding each plain name in the isolated map below, show that both
  // maps have the same names.
  ASSERT_EQ(plain.size(), isolated->size());
  for (const auto &[name, value] : plain) {
    // These bytes are the opening isolate U+2068 in UTF-8; the plain form must not contain it.
    EXPECT_EQ(value.find("\xE2\x81\xA8"), std::string::npos) << name;
    // Taking the isolates out has to give back the plain value exactly. Both maps were built with
    // reveal on, as a masked address would never match a revealed one.
    EXPECT_EQ(services::text::without_isolates(isolated->at(name)), value) << name;
  }
}

} // namespace
} // namespace vellacorde::testing
