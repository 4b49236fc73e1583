#include "db/seed_templates.hpp"

#include <array>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <string_view>

#include "support/json.hpp"

namespace vellacorde::db {

namespace {

struct StateVariation {
  std::string_view state;
  std::string_view text;
};

struct SeedTemplate {
  std::string_view id;
  std::string_view name;
  std::string_view description;
  std::string_view default_terms;
  std::string_view required_fields;
  std::string_view trust_type;
  std::string_view category;
  // Empty: the column is NULL.
  std::span<const StateVariation> state_variations;
};

// Every seed row is of this type; the trust's own type plays no part in which
// clauses apply.
constexpr std::string_view kTemplateType = "living";

constexpr std::array<StateVariation, 6> kGoverningLawVariations{{
    {"CA", "This Trust shall be governed by and construed in accordance with "
           "the laws of the "
           "State of California, including the California Trust Law "
           "(California Probate Code "
           "Division 9) and the California Uniform Trust Code."},
    {"TX", "This Trust shall be governed by and construed in accordance with "
           "the laws of the "
           "State of Texas, including the Texas Trust Code (Chapter 114 of the "
           "Texas Property "
           "Code)."},
    {"FL", "This Trust shall be governed by and construed in accordance with "
           "the laws of the "
           "State of Florida, including the Florida Trust Code (Chapter 736 of "
           "the Florida "
           "Statutes)."},
    {"NY", "This Trust shall be governed by and construed in accordance with "
           "the laws of the "
           "State of New York, including the New York Estates, Powers and "
           "Trusts Law."},
    {"NV",
     "This Trust shall be governed by and construed in accordance with the "
     "laws of the "
     "State of Nevada, including the Nevada Trust Code (NRS Chapter 163)."},
    {"AZ", "This Trust shall be governed by and construed in accordance with "
           "the laws of the "
           "State of Arizona, including the Arizona Trust Code (Title 14, "
           "Chapter 11)."},
}};

constexpr std::string_view kAssetAssignmentFields =
    "grantor_name,trustee_name,trust_name";

// Seed order. Rows 17 to 25 came later than the rest; the migrations below pick
// them by id.
constexpr std::array<SeedTemplate, 25> kSeedTemplates{{
    {"trust_declaration",
     "Trust Declaration",
     "Names the trust and identifies it as revocable or irrevocable",
     "THIS TRUST AGREEMENT (the \"Trust\") is made and entered into as of "
     "{{EFFECTIVE_DATE}} by "
     "and between {{GRANTOR_NAME}} (the \"Grantor\") and the Trustee named "
     "herein. This Trust "
     "shall be known as the {{TRUST_NAME}}.",
     "trust_name,grantor_name,effective_date",
     "all",
     "core",
     {}},
    {"grantor_identification",
     "Grantor Identification",
     "Identifies the grantor with full details",
     "{{GRANTOR_NAME}}, residing at {{GRANTOR_ADDRESS}}, {{GRANTOR_CITY}}, "
     "{{GRANTOR_STATE}} "
     "{{GRANTOR_ZIP}} (the \"Grantor\"), hereby declares that the Grantor has "
     "transferred and "
     "does hereby transfer to the Trustee the property described in Schedule A "
     "attached hereto, "
     "to be held in trust upon the terms and conditions set forth in this "
     "Trust Agreement.",
     "grantor_name,grantor_address,grantor_city,grantor_state,grantor_zip",
     "all",
     "core",
     {}},
    {"trust_effective_date",
     "Effective Date",
     "Specifies when the trust becomes effective",
     "This Trust shall become effective on {{EFFECTIVE_DATE}} and was "
     "established on "
     "{{ESTABLISHED_DATE}}. If no effective date is stated, this Trust shall "
     "be effective upon "
     "its execution by the Grantor and the Trustee.",
     "effective_date,established_date",
     "all",
     "core",
     {}},
    {"revocability_statement",
     "Revocability Statement",
     "States that the trust is revocable",
     "The Grantor reserves the right to amend, modify, or revoke this Trust, "
     "in whole or in part, "
     "at any time during the Grantor's lifetime by a written instrument signed "
     "by the Grantor and "
     "delivered to the Trustee. Upon the death of the Grantor, this Trust "
     "shall become "
     "irrevocable.",
     "",
     "living,revocable",
     "core",
     {}},
    {"irrevocability_statement",
     "Irrevocability Statement",
     "States that the trust is irrevocable",
     "This Trust is irrevocable. It may not be amended, modified, or revoked "
     "by the Grantor or by "
     "any other person, and the Grantor expressly retains no right or power to "
     "amend, modify, "
     "revoke, or terminate this Trust or any of its provisions.",
     "",
     "irrevocable,testamentary,charitable,special_needs,asset_protection,"
     "custom",
     "core",
     {}},
    {"trustee_appointment",
     "Trustee Appointment",
     "Names the initial trustee",
     "The Grantor hereby appoints {{TRUSTEE_NAME}}, residing at "
     "{{TRUSTEE_ADDRESS}}, "
     "{{TRUSTEE_CITY}}, {{TRUSTEE_STATE}} {{TRUSTEE_ZIP}}, as the Trustee of "
     "this Trust. The "
     "Trustee accepts the duties of this office and agrees to hold, manage, "
     "and administer the "
     "trust property in accordance with the terms of this Trust Agreement.",
     "trustee_name,trustee_address,trustee_city,trustee_state,trustee_zip",
     "all",
     "trustee",
     {}},
    {"successor_trustee",
     "Successor Trustee",
     "Names successor trustee when primary cannot serve",
     "If the Trustee is unable or unwilling to serve or to continue serving, "
     "{{SUCCESSOR_TRUSTEE_NAME}} shall serve as Successor Trustee. If the "
     "Successor Trustee is "
     "also unable or unwilling to serve, a majority of the adult Beneficiaries "
     "may appoint a "
     "successor Trustee in accordance with the laws of the State of "
     "{{GOVERNING_STATE}}. Any "
     "Successor Trustee shall have all of the powers, rights, discretions, and "
     "duties conferred "
     "upon the original Trustee.",
     "successor_trustee_name",
     "all",
     "trustee",
     {}},
    {"trustee_powers",
     "Trustee Powers",
     "Enumerates powers granted to trustee",
     "In addition to all powers granted to trustees by law, the Trustee shall "
     "have the following "
     "powers, exercisable in the Trustee's discretion without the order of any "
     "court: (a) to "
     "retain any property of the Trust and to invest and reinvest the trust "
     "property; (b) to "
     "sell, exchange, lease, or otherwise dispose of any trust property; (c) "
     "to borrow money and "
     "to encumber trust property by mortgage, pledge, or otherwise; (d) to "
     "make distributions in "
     "cash or in kind; (e) to compromise, settle, or abandon claims in favor "
     "of or against the "
     "Trust; (f) to employ and compensate attorneys, accountants, investment "
     "advisors, and other "
     "professionals; and (g) to make tax elections and to prepare and file all "
     "tax returns of "
     "the Trust.",
     "",
     "all",
     "trustee",
     {}},
    {"trustee_compensation",
     "Trustee Compensation",
     "Specifies trustee compensation",
     "The Trustee shall be entitled to reasonable compensation for services "
     "rendered, consistent "
     "with the rates charged by professional trustees in the State of "
     "{{GOVERNING_STATE}}, and "
     "shall be reimbursed from the trust property for all reasonable expenses "
     "properly incurred "
     "in the administration of this Trust.",
     "",
     "all",
     "trustee",
     {}},
    {"trustee_bond",
     "Trustee Bond",
     "Specifies bond requirements",
     "No Trustee named in this Trust Agreement shall be required to furnish "
     "any bond or other "
     "security in any jurisdiction, unless such bond is required by law. Any "
     "Successor Trustee "
     "shall likewise be exempt from furnishing bond or other security unless a "
     "court of "
     "competent jurisdiction requires it.",
     "",
     "all",
     "trustee",
     {}},
    // Migration 7 later renames the required field; the text is already the one
    // placeholder.
    {"beneficiary_designation",
     "Beneficiary Designation",
     "Names primary beneficiaries",
     "{{BENEFICIARY_DETAILS}}",
     "beneficiary_name,beneficiary_relationship,beneficiary_percentage",
     "all",
     "beneficiary",
     {}},
    {"contingent_beneficiary",
     "Contingent Beneficiary",
     "Names contingent beneficiaries if primary fails",
     "If any primary beneficiary fails to survive the Grantor by thirty (30) "
     "days, or disclaims "
     "an interest in this Trust, the share of that beneficiary shall be "
     "distributed to the "
     "following contingent beneficiaries: {{BENEFICIARY_LIST}}. If no "
     "contingent beneficiary is "
     "named or none survives, that share shall be distributed to the Grantor's "
     "estate.",
     "beneficiary_list",
     "all",
     "beneficiary",
     {}},
    {"distribution_standard",
     "Distribution Standard",
     "Specifies standard for distributions (HEMS)",
     "The Trustee shall pay to or apply for the benefit of each beneficiary, "
     "in the Trustee's "
     "sole discretion, so much of the net income and principal of the Trust as "
     "is necessary "
     "under the following standard: {{DISTRIBUTION_STANDARD}}. Any net income "
     "not so distributed "
     "shall be accumulated and added to principal.",
     "distribution_standard",
     "all",
     "distribution",
     {}},
    {"trust_termination",
     "Trust Termination",
     "Specifies when and how trust terminates",
     "This Trust shall terminate upon the earliest of the death of the last "
     "surviving "
     "beneficiary, the accomplishment of the purposes of this Trust, or the "
     "expiration of any "
     "applicable perpetuities period. Upon termination, the Trustee shall "
     "distribute the "
     "remaining trust property to {{REMAINDER_DISTRIBUTION}}. Any trust "
     "property not effectively "
     "distributed under this provision shall be distributed to the estates of "
     "the Beneficiaries.",
     "remainder_distribution",
     "all",
     "distribution",
     {}},
    {"governing_law", "Governing Law", "Specifies which state law governs",
     "This Trust shall be governed by and construed in accordance with the "
     "laws of the State of "
     "{{GOVERNING_STATE}}. The Trustee's principal place of administration "
     "shall be "
     "{{GOVERNING_STATE}}. All questions regarding the validity of this Trust "
     "and the "
     "interpretation of its provisions shall be determined by the laws of "
     "{{GOVERNING_STATE}}.",
     "governing_state", "all", "administrative", kGoverningLawVariations},
    {"spendthrift_clause",
     "Spendthrift Clause",
     "Protects beneficiary interests from creditors",
     "No beneficiary shall have any right to anticipate, sell, assign, pledge, "
     "encumber, or "
     "otherwise dispose of any interest in the income or principal of this "
     "Trust, and no such "
     "interest shall be subject to the claims of creditors or liable for the "
     "debts, contracts, "
     "obligations, liabilities, or torts of any beneficiary, except as "
     "follows: "
     "{{SPENDTHRIFT_EXCEPTIONS}} Nothing in this provision shall limit the "
     "authority of the "
     "Trustee to make distributions in accordance with the terms of this "
     "Trust.",
     "spendthrift_exceptions",
     "all",
     "special",
     {}},
    {"asset_assignment_real_estate",
     "Asset Assignment - Real Estate",
     "Wording for transferring real property to trust",
     "{{GRANTOR_NAME}} hereby transfers and conveys to {{TRUSTEE_NAME}}, as "
     "Trustee of the "
     "{{TRUST_NAME}}, the following real property: [Property Address]. This "
     "transfer is made "
     "pursuant to the terms of the {{TRUST_NAME}} dated {{EFFECTIVE_DATE}}.",
     kAssetAssignmentFields,
     "all",
     "administrative",
     {}},
    {"asset_assignment_bank_account",
     "Asset Assignment - Bank Account",
     "Wording for retitling bank accounts",
     "{{GRANTOR_NAME}} hereby transfers and assigns to {{TRUSTEE_NAME}}, as "
     "Trustee of the "
     "{{TRUST_NAME}}, all right, title, and interest in the following bank "
     "account: account "
     "number [Account Number] held at [Institution], and directs that the "
     "account be retitled "
     "in the name of the Trustee. This retitling is effective as of "
     "{{EFFECTIVE_DATE}}.",
     kAssetAssignmentFields,
     "all",
     "administrative",
     {}},
    {"asset_assignment_investment",
     "Asset Assignment - Investment Account",
     "Wording for retitling investment accounts",
     "{{GRANTOR_NAME}} hereby transfers and assigns to {{TRUSTEE_NAME}}, as "
     "Trustee of the "
     "{{TRUST_NAME}}, all right, title, and interest in the investment account "
     "numbered "
     "[Account Number] held with [Broker], and directs that the account be "
     "retitled in the name "
     "of the Trustee. All securities and funds held in this account are now "
     "held in trust "
     "pursuant to the {{TRUST_NAME}}.",
     kAssetAssignmentFields,
     "all",
     "administrative",
     {}},
    {"asset_assignment_vehicle",
     "Asset Assignment - Vehicle",
     "Wording for retitling vehicles",
     "{{GRANTOR_NAME}} hereby transfers and assigns to {{TRUSTEE_NAME}}, as "
     "Trustee of the "
     "{{TRUST_NAME}}, all right, title, and interest in the following motor "
     "vehicle: [Year] "
     "[Make] [Model], Vehicle Identification Number [VIN], and directs that "
     "its title be "
     "reissued in the name of the Trustee. This transfer is effective as of "
     "{{EFFECTIVE_DATE}}.",
     kAssetAssignmentFields,
     "all",
     "administrative",
     {}},
    {"asset_assignment_personal_property",
     "Asset Assignment - Personal Property",
     "Wording for retitling personal property",
     "{{GRANTOR_NAME}} hereby transfers and assigns to {{TRUSTEE_NAME}}, as "
     "Trustee of the "
     "{{TRUST_NAME}}, all right, title, and interest in the Grantor's tangible "
     "personal "
     "property, including household furnishings, jewelry, artwork, "
     "collections, and other "
     "personal effects, now owned or later acquired. This transfer is "
     "effective as of "
     "{{EFFECTIVE_DATE}}.",
     kAssetAssignmentFields,
     "all",
     "administrative",
     {}},
    {"asset_assignment_business",
     "Asset Assignment - Business Interest",
     "Wording for transferring business interests",
     "{{GRANTOR_NAME}} hereby transfers and assigns to {{TRUSTEE_NAME}}, as "
     "Trustee of the "
     "{{TRUST_NAME}}, all of the Grantor's right, title, and interest in "
     "[Business Name], "
     "representing an ownership interest of [Ownership %], together with all "
     "rights to "
     "distributions, profits, and voting associated with that interest. This "
     "assignment is "
     "effective as of {{EFFECTIVE_DATE}}.",
     kAssetAssignmentFields,
     "all",
     "administrative",
     {}},
    // The next two equal the transfer wording's fallback texts, so that the
    // wording reads the same whether or not the template row can be read.
    {"asset_assignment_insurance",
     "Asset Assignment - Insurance",
     "Wording for assigning insurance policies to trust",
     "{{GRANTOR_NAME}} hereby assigns and transfers to {{TRUSTEE_NAME}}, "
     "Trustee of the "
     "{{TRUST_NAME}}, all right, title, and interest in the following "
     "insurance policy: [Policy "
     "Number] issued by [Insurance Company]. This assignment is effective as "
     "of "
     "{{EFFECTIVE_DATE}}.",
     kAssetAssignmentFields,
     "all",
     "administrative",
     {}},
    {"asset_assignment_other",
     "Asset Assignment - Other/Custom",
     "Wording for transferring other assets",
     "{{GRANTOR_NAME}} hereby transfers and assigns to {{TRUSTEE_NAME}}, "
     "Trustee of the "
     "{{TRUST_NAME}}, all right, title, and interest in the following asset: "
     "[Asset "
     "Description]. This transfer is effective as of {{EFFECTIVE_DATE}}.",
     kAssetAssignmentFields,
     "all",
     "administrative",
     {}},
    {"age_based_vesting",
     "Age-Based Vesting",
     "Distribution triggers at specified age",
     "Upon reaching the age of {{VESTING_AGE}}, any beneficiary entitled to "
     "receive "
     "distributions from the {{TRUST_NAME}} shall become entitled to receive "
     "their full vested "
     "interest in the trust property. Prior to reaching age {{VESTING_AGE}}, "
     "distributions shall "
     "be made at the discretion of the Trustee for the beneficiary's health, "
     "education, "
     "maintenance, and support.",
     "vesting_age",
     "all",
     "distribution",
     {}},
}};

constexpr std::string_view kColumns =
    "(id, name, description, type, default_terms, required_fields, trust_type, "
    "category";
constexpr std::string_view kInsert = "INSERT INTO templates ";
constexpr std::string_view kInsertOrIgnore = "INSERT OR IGNORE INTO templates ";

// A SQL string literal; an apostrophe inside is written twice.
std::string sql_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (char c : text) {
    if (c == '\'')
      out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

std::string state_variations_json(std::span<const StateVariation> variations) {
  OrderedJson object = OrderedJson::object();
  for (const auto &variation : variations) {
    object[std::string(variation.state)] = std::string(variation.text);
  }
  return compact(object);
}

enum class Columns { WithStateVariations, WithoutStateVariations };

std::string columns_clause(Columns columns) {
  std::string out(kColumns);
  if (columns == Columns::WithStateVariations)
    out += ", state_variations";
  out += ") VALUES ";
  return out;
}

std::string row_values(const SeedTemplate &row, Columns columns) {
  std::string out = "(";
  for (std::string_view value :
       {row.id, row.name, row.description, kTemplateType, row.default_terms,
        row.required_fields, row.trust_type, row.category}) {
    out += sql_literal(value);
    out += ", ";
  }
  if (columns == Columns::WithStateVariations) {
    out += row.state_variations.empty()
               ? std::string("NULL")
               : sql_literal(state_variations_json(row.state_variations));
  } else {
    out.resize(out.size() - 2); // drop the last ", "
  }
  out += ")";
  return out;
}

const SeedTemplate &row_by_id(std::string_view id) {
  for (const auto &row : kSeedTemplates) {
    if (row.id == id)
      return row;
  }
  // The ids below are fixed in this file; a missing one is a programming error.
  std::abort();
}

std::string insert_rows(std::string_view verb, Columns columns,
                        std::initializer_list<std::string_view> ids) {
  std::string out(verb);
  out += columns_clause(columns);
  bool first = true;
  for (std::string_view id : ids) {
    if (!first)
      out += ",\n";
    first = false;
    out += row_values(row_by_id(id), columns);
  }
  return out;
}

} // namespace

const std::string &seed_templates_sql() {
  static const std::string sql = [] {
    std::string out(kInsert);
    out += columns_clause(Columns::WithStateVariations);
    bool first = true;
    for (const auto &row : kSeedTemplates) {
      if (!first)
        out += ",\n";
      first = false;
      out += row_values(row, Columns::WithStateVariations);
    }
    return out;
  }();
  return sql;
}

const std::vector<std::string> &migration3_statements() {
  static const std::vector<std::string> statements = [] {
    std::vector<std::string> out;
    for (std::string_view id :
         {"asset_assignment_real_estate", "asset_assignment_bank_account",
          "asset_assignment_investment", "asset_assignment_vehicle",
          "asset_assignment_personal_property", "asset_assignment_business",
          "age_based_vesting"}) {
      out.push_back(
          insert_rows(kInsertOrIgnore, Columns::WithStateVariations, {id}));
    }
    return out;
  }();
  return statements;
}

const std::string &migration7_sql() {
  static const std::string sql =
      "UPDATE templates SET default_terms = '{{BENEFICIARY_DETAILS}}', "
      "required_fields = "
      "'beneficiary_details' WHERE id = 'beneficiary_designation'";
  return sql;
}

const std::string &migration9_sql() {
  static const std::string sql =
      insert_rows(kInsertOrIgnore, Columns::WithoutStateVariations,
                  {"asset_assignment_insurance", "asset_assignment_other"});
  return sql;
}

} // namespace vellacorde::db
