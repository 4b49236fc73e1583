// Filling placeholders: the final terms with values and the transfer wording.
#include <gtest/gtest.h>

#include "services/terms_text.hpp"
#include "services/terms_transfer.hpp"
#include "terms/terms_fixture.hpp"

namespace vellacorde::testing {
namespace {

// The run of underscores expected wherever a well-formed placeholder names no value. Whole strings
// are compared, so its length has to match what the service writes.
constexpr const char *kBlank = "_____________________";

// A placeholder is two braces, a name of word characters and two braces, with nothing else between
// them. Letters, digits, combining marks and connector punctuation of other scripts count as word
// characters, so such names become the blank, while a space, a hyphen or a missing name leaves the
// text as written. Lookup respects case: trust_name finds nothing although TRUST_NAME has a value.
TEST(TermsFill, PlaceholderForms) {
  const services::ValueMap values = {
      {"TRUST_NAME", "Rivera Trust"}, {"EMPTY", ""}, {"NAMÉ", "accented"}};
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::string b = kBlank;
  // Surplus braces stay outside the match: three on each side leave one on each side of the value.
  // In "{{A{{TRUST_NAME}}" the brace after A ends the first attempt, so "{{A" stays and the inner
  // placeholder is filled. EMPTY shows that a name whose value is empty gives nothing, not the
  // blank.
  const Case cases[] = {
      {"{{TRUST_NAME}} and {{TRUST_NAME}}", "Rivera Trust and Rivera Trust"},
      {"{{UNKNOWN_NAME}}", b},
      {"{{trust_name}}", b},
      {"{{EMPTY}}!", "!"},
      {"{{{TRUST_NAME}}}", "{Rivera Trust}"},
      {"{{{{TRUST_NAME}}}}", "{{Rivera Trust}}"},
      {"{{NAMÉ}}", "accented"},
      {"{{ÜBER}}", b},         // non-ASCII letter
      {"{{e\u0301}}", b},      // combining mark
      {"{{\u0661\u0662}}", b}, // Arabic-Indic digits
      {"{{A\u203FB}}", b},     // connector punctuation (undertie)
      {"{{TRUST NAME}}", "{{TRUST NAME}}"},
      {"{{ TRUST_NAME}}", "{{ TRUST_NAME}}"},
      {"{{TRUST-NAME}}", "{{TRUST-NAME}}"},
      {"{{}}", "{{}}"},
      {"{TRUST_NAME}", "{TRUST_NAME}"},
      {"{{TRUST_NAME}", "{{TRUST_NAME}"},
      {"{{A{{TRUST_NAME}}", "{{ARivera Trust"},
      {"", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(services::fill_placeholders(c.text, values), c.expected);
  }
}

// Filling has to be one pass over the source text. Replacing name after name, or scanning again
// until nothing changes, would expand the placeholder that GRANTOR_NAME brings in.
TEST(TermsFill, InsertedValuesAreNeverRescanned) {
  const services::ValueMap values = {{"TRUST_NAME", "Rivera Trust"},
                                     {"GRANTOR_NAME", "{{TRUST_NAME}}"},
                                     {"TRUSTEE_NAME", "$1 \\1 {{UNKNOWN}}"},
                                     {"BENEFICIARY_NAME", "{{"},
                                     {"BENEFICIARY_LIST", "TRUST_NAME}}"}};
  // "$1" and "\1" are group references in common regex replacement formats, so a value must be
  // inserted literally and not used as a format string.
  EXPECT_EQ(services::fill_placeholders("{{GRANTOR_NAME}} / {{TRUSTEE_NAME}}", values),
            "{{TRUST_NAME}} / $1 \\1 {{UNKNOWN}}");
  // Two values that would form a placeholder together stay apart.
  EXPECT_EQ(services::fill_placeholders("{{BENEFICIARY_NAME}}{{BENEFICIARY_LIST}}", values),
            "{{TRUST_NAME}}");
}

// Runs the whole path from stored rows to final text: configured clauses in order, then the
// amendment, then one filling over everything, including the amendment's own name.
TEST(TermsFill, FinalTermsFillClausesCustomTextsAndAmendments) {
  TermsDb t;
  // The trust's name is itself a placeholder followed by "$1", so the rule against rescanning is
  // also tested on a value read from the database.
  t.add_trust("t1", "living", nullptr, "{{GRANTOR_NAME}} $1");
  t.add_grantor("t1", "Ann");
  t.add_template("decl", "The {{TRUST_NAME}} by {{GRANTOR_NAME}}; {{TRUSTEE_NAME}}.");
  // The second entry has no clause_id and brings its text in custom_text, so it needs no template.
  t.set_config("t1", R"([{"clause_id":"decl","is_included":true,"order":1},
                         {"is_included":true,"order":2,"custom_text":"Own {{trust_name}} {{ TRUST_NAME }}"}])");
  t.add_amendment("a1", "t1", "Fix {{GRANTOR_NAME}}", "2026-01-01T00:00:00.000000+00:00");
  t.add_amendment_clause("c1", "a1", "Now {{VESTING_AGE}}", "2026-01-01T00:00:00.000000+00:00");
  // No trustee is stored, so TRUSTEE_NAME becomes the blank, as does the lower-case trust_name;
  // the form with inner spaces stays. VESTING_AGE gives 25, its default without a vesting clause.
  // Each clause text is followed by an empty line.
  std::string expected = std::string("The {{GRANTOR_NAME}} $1 by Ann; ") + kBlank + ".\n\n" +
                         "Own " + kBlank + " {{ TRUST_NAME }}\n\n" +
                         "\n--- Amendment: Fix Ann ---\n\nNow 25\n\n";
  EXPECT_EQ(t.final_terms("t1"), expected);
  // Editing the stored terms text reaches neither form.
  ASSERT_EQ(t.call("update_trust_terms", {{"trustId", "t1"}, {"terms", "edited"}}), "null");
  EXPECT_EQ(t.final_terms("t1"), expected);
  // The command returns JSON text, so the expected string is dumped the same way before comparing.
  // No protected field is used here, which lets the preview equal the final terms.
  EXPECT_EQ(t.call("generate_terms_preview_command", {{"trustId", "t1"}}), Json(expected).dump());
}

TEST(TermsFill, FinalTermsFailures) {
  TermsDb t;
  t.add_trust("t1");
  // A trust without a clause configuration row is an error, not an empty document.
  EXPECT_EQ(t.final_terms("t1"), "ERR: Query returned no rows");
  // The assembly is checked first, then the values.
  t.add_beneficiary("t1", "A", "fifty", 1);
  // Two things are wrong now, the missing configuration and the text percentage, and the first one
  // is still reported.
  EXPECT_EQ(t.final_terms("t1"), "ERR: Query returned no rows");
  // An empty array is a valid configuration, so assembly succeeds and the unreadable percentage
  // comes to light.
  t.set_config("t1", "[]");
  EXPECT_EQ(t.final_terms("t1"), "ERR: Invalid column type Text at index: 11, name: percentage");
}

// The id can't be built by appending the type to a prefix: business_interest maps to the shorter
// asset_assignment_business. Matching respects case, so "Vehicle" falls to the general template,
// as do unknown and empty types.
TEST(TransferWording, TemplateOfEachAssetType) {
  const std::pair<const char *, const char *> cases[] = {
      {"real_estate", "asset_assignment_real_estate"},
      {"bank_account", "asset_assignment_bank_account"},
      {"investment", "asset_assignment_investment"},
      {"vehicle", "asset_assignment_vehicle"},
      {"personal_property", "asset_assignment_personal_property"},
      {"business_interest", "asset_assignment_business"},
      {"insurance", "asset_assignment_insurance"},
      {"Vehicle", "asset_assignment_other"},
      {"custom", "asset_assignment_other"},
      {"other", "asset_assignment_other"},
      {"", "asset_assignment_other"},
  };
  for (const auto &[type, id] : cases)
    EXPECT_EQ(services::transfer_template_id(type), id) << type;
}

TEST(TransferWording, FilledFromTheTrust) {
  TermsDb t;
  t.add_trust("t1");
  t.add_grantor("t1", "Ann");
  t.add_grantor("t1", "Bob");
  t.add_trustee("t1", "Pat", "primary");
  std::string wording =
      t.call_json("generate_transfer_wording", {{"trustId", "t1"}, {"assetType", "vehicle"}});
  // Searching backwards from position 0 can match only at the start, so this is a prefix check and
  // leaves the rest of the wording free.
  EXPECT_EQ(wording.rfind("Ann, Bob hereby transfers and assigns to Pat, as Trustee of the "
                          "Family Trust, all right",
                          0),
            0u)
      << wording;
  // The effective date stays for the page to fill, though the trust has one.
  EXPECT_NE(wording.find("effective as of {{EFFECTIVE_DATE}}."), std::string::npos);
  // Square brackets are not placeholder syntax, so this hint passes through the filling.
  EXPECT_NE(wording.find("[VIN]"), std::string::npos);

  // No primary trustee and no grantors: the trustee placeholder stays, the grantor name is empty.
  TermsDb u;
  u.add_trust("t1");
  wording = u.call_json("generate_transfer_wording", {{"trustId", "t1"}, {"assetType", "vehicle"}});
  // The wording begins with a space because GRANTOR_NAME is present but empty. TRUSTEE_NAME is
  // absent, and here an absent name keeps its placeholder, where fill_placeholders would put the
  // blank.
  EXPECT_EQ(wording.rfind(" hereby transfers and assigns to {{TRUSTEE_NAME}}, as Trustee of the "
                          "Family Trust",
                          0),
            0u)
      << wording;
  // A trust id that names no trust is no failure.
  wording =
      u.call_json("generate_transfer_wording", {{"trustId", "nobody"}, {"assetType", "vehicle"}});
  // Without a trust record TRUST_NAME is absent too, so its placeholder also stays.
  EXPECT_EQ(wording.rfind(" hereby transfers and assigns to {{TRUSTEE_NAME}}, as Trustee of the "
                          "{{TRUST_NAME}}",
                          0),
            0u)
      << wording;
}

TEST(TransferWording, FallbackTextsAndProtectedValues) {
  TermsDb t;
  t.add_trust("t1");
  t.add_grantor("t1", "Ann", "1 Main St");
  t.run("DELETE FROM templates WHERE id IN ('asset_assignment_insurance', "
        "'asset_assignment_other')");
  t.add_template("asset_assignment_vehicle", nullptr);
  std::string insurance =
      t.call_json("generate_transfer_wording", {{"trustId", "t1"}, {"assetType", "insurance"}});
  // Insurance has its own built-in text, used when its template row is gone; it names the policy
  // and the insurer, which the general text doesn't.
  EXPECT_EQ(insurance,
            "Ann hereby assigns and transfers to {{TRUSTEE_NAME}}, Trustee of the Family "
            "Trust, all right, title, and interest in the following insurance policy: "
            "[Policy Number] issued by [Insurance Company]. This assignment is "
            "effective as of {{EFFECTIVE_DATE}}.");
  const std::string general =
      "Ann hereby transfers and assigns to {{TRUSTEE_NAME}}, Trustee of the Family Trust, all "
      "right, title, and interest in the following asset: [Asset Description]. This transfer is "
      "effective as of {{EFFECTIVE_DATE}}.";
  // Two ways to the same general text: "other" has no template row, while "vehicle" has a row
  // whose text is NULL.
  for (const char *type : {"other", "vehicle"}) {
    EXPECT_EQ(t.call_json("generate_transfer_wording", {{"trustId", "t1"}, {"assetType", type}}),
              general)
        << type;
  }

  // A custom template: known names filled once, unknown ones kept as written; the wording never
  // reveals a protected value.
  t.add_template("asset_assignment_other",
                 "{{GRANTOR_ADDRESS}} {{GRANTOR_NAME}} {{UNKNOWN}} {{trust_name}}");
  // Type "x" uses the asset_assignment_other template just added. The address is masked even
  // though it was stored as plain text.
  EXPECT_EQ(t.call_json("generate_transfer_wording", {{"trustId", "t1"}, {"assetType", "x"}}),
            "**** Ann {{UNKNOWN}} {{trust_name}}");

  // A failing value map fails the command.
  t.add_beneficiary("t1", "A", "fifty", 1);
  EXPECT_EQ(t.call("generate_transfer_wording", {{"trustId", "t1"}, {"assetType", "x"}}),
            "ERR: Invalid column type Text at index: 11, name: percentage");
}

} // namespace
} // namespace vellacorde::testing
