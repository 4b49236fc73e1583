// The placeholder values of one trust (TermsService::build_entity_data).
#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "encryption/field_encryption.hpp"
#include "services/bidi_text.hpp"
#include "services/export_reveal.hpp"
#include "services/terms_clause_config.hpp"
#include "services/terms_service.hpp"
#include "store/terms_value_rows.hpp"

namespace vellacorde::services {
namespace {

using sqlite::Connection;

std::string join(const std::vector<std::string> &items, std::string_view separator) {
  return fmt::format("{}", fmt::join(items, separator));
}

// Whole-number part toward zero, saturating at the 32-bit range (NaN gives 0).
std::int32_t whole_percent(double percentage) {
  // NaN compares false with both limits, so it would pass the two checks below and reach a cast
  // whose result is undefined.
  if (std::isnan(percentage))
    return 0;
  // The limits are tested before the cast, because converting a double outside the 32-bit range is
  // undefined. Inside it the fraction is dropped: 33.9 gives 33 and -0.5 gives 0.
  if (percentage >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (percentage <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(percentage);
}

std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
  std::int32_t sum = 0;
  // Overflow needs two operands of the same sign, so the sign of b alone tells which limit was
  // passed: the maximum plus 1 stays at the maximum.
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<std::int32_t>::max()
                 : std::numeric_limits<std::int32_t>::min();
  return sum;
}

std::string share_sentence(const std::string &name, std::int32_t whole) {
  return fmt::format("{} shall receive {}% of any distributions made under this Trust.", name,
                     whole);
}

using Beneficiary = store::BeneficiaryShare;

// A NULL percentage counts as 0.
double percentage_of(const store::Beneficiary &b) { return b.percentage.value_or(0.0); }

// Starts from "25" and keeps it when there is no clause configuration, when it does not parse, or
// when the age_based_vesting clause is missing or has no digits in its custom_text. The text "at
// age 30, then 35" gives "30", since the first digit run is taken.
std::string vesting_age(Connection &conn, const std::string &trust_id) {
  std::string age = "25";
  auto config = store::find_clause_config(conn, trust_id);
  if (!config)
    return age;
  auto elements = parse_clause_config(*config);
  if (!elements)
    return age;
  for (const Json &element : *elements) {
    if (!element.is_object())
      continue;
    auto id = element.find("clause_id");
    if (id == element.end() || !id->is_string() || id->get<std::string>() != "age_based_vesting")
      continue;
    auto text = element.find("custom_text");
    if (text != element.end() && text->is_string()) {
      if (auto digits = first_digit_run(text->get<std::string>()))
        age = *digits;
    }
    // The first age_based_vesting element decides, even when its text gave no digits; later ones
    // are not looked at.
    break;
  }
  return age;
}

// A record's text as the terms show it; NULL is the empty text.
std::string text(const store::OptText &value) { return value.value_or(""); }

// A record's text as it stands in a value (ValueForm): isolated for a document's page.
struct Shown {
  ValueForm form;
  std::string operator()(std::string_view record_text) const {
    return form == ValueForm::isolated ? text::isolate_lines(record_text)
                                       : std::string(record_text);
  }
  // A std::string converts equally well to a string_view and to an optional text, so without this
  // exact overload such a call would be ambiguous.
  std::string operator()(const std::string &record_text) const {
    return (*this)(std::string_view(record_text));
  }
  std::string operator()(const store::OptText &value) const { return (*this)(text(value)); }
};

// Names each shown by itself, so that a list of right-to-left names keeps its order.
std::string join_shown(const std::vector<std::string> &names, const Shown &show) {
  std::vector<std::string> shown;
  shown.reserve(names.size());
  for (const auto &name : names)
    shown.push_back(show(name));
  return join(shown, ", ");
}

// A party's address as "<PREFIX>_ADDRESS", "_CITY", "_STATE" and "_ZIP".
template <class Party>
void add_address_values(std::string_view prefix, const Party &party, const Shown &show,
                        ValueMap &map) {
  // The party's columns go in as they stand, so callers run show_protected_columns on the record
  // first.
  map[fmt::format("{}_ADDRESS", prefix)] = show(party.address);
  map[fmt::format("{}_CITY", prefix)] = show(party.city);
  map[fmt::format("{}_STATE", prefix)] = show(party.state);
  map[fmt::format("{}_ZIP", prefix)] = show(party.zip);
}

// Names of all grantors, contact fields of the first, names of their snapshots.
Status add_grantor_values(Connection &conn, const encryption::Session &session,
                          const std::string &trust_id, bool reveal, const Shown &show,
                          ValueMap &map) {
  std::vector<std::string> grantor_ids, grantor_names;
  ASSIGN_OR_RETURN(auto grantors, store::read_grantors(conn, trust_id));
  for (auto &grantor : grantors) {
    // Only the first grantor's contact fields enter the map, so only that record goes through
    // show_protected_columns, and it must do so before the fields are copied. The id list is empty
    // just on the first round, because every round adds to it below.
    if (grantor_ids.empty()) {
      show_protected_columns(session, grantor, reveal);
      add_address_values("GRANTOR", grantor, show, map);
      map["GRANTOR_EMAIL"] = show(grantor.email);
    }
    grantor_ids.push_back(std::move(grantor.id));
    grantor_names.push_back(std::move(grantor.name));
  }
  std::vector<std::string> version_names;
  if (!grantor_ids.empty()) {
    ASSIGN_OR_RETURN(auto names, store::read_grantor_version_names(conn, grantor_ids));
    version_names = std::move(names);
  }
  map["GRANTOR_NAME"] = join_shown(grantor_names, show);
  // GRANTOR_NAME has to be in the map by now, as it stands in when there are no snapshot names.
  map["GRANTOR_VERSION_NAME"] =
      version_names.empty() ? map["GRANTOR_NAME"] : join_shown(version_names, show);
  return {};
}

// The primary trustee (all nine names or none), the successor and the co-trustees.
Status add_trustee_values(Connection &conn, const encryption::Session &session,
                          const std::string &trust_id, bool reveal, const Shown &show,
                          ValueMap &map) {
  // Without a primary trustee these names stay out of the map: fill_placeholders then prints the
  // blank value and transfer_wording keeps the placeholder.
  if (auto t = store::find_primary_trustee(conn, trust_id)) {
    // The standards are chosen by the powers as opened, never by their hidden form.
    store::Trustee opened = *t;
    // The copy is taken before show_protected_columns works on *t, so opened starts from the
    // stored columns.
    open_protected_columns(session, opened);
    show_protected_columns(session, *t, reveal);
    map["TRUSTEE_NAME"] = show(t->name);
    add_address_values("TRUSTEE", *t, show, map);
    map["TRUSTEE_EMAIL"] = show(t->email);
    map["TRUSTEE_PHONE"] = show(t->phone);
    // NULL powers become the empty text, which selects the Trustee's sole discretion and the
    // statement that bond may be required. The tests are case-sensitive substring searches, so
    // "distribution,no_bond" gives the HEMS standard and no bond.
    const std::string powers = text(opened.powers);
    map["DISTRIBUTION_STANDARD"] = powers.find("distribution") != std::string::npos
                                       ? "health, education, maintenance, and support (HEMS)"
                                       : "sole discretion of the Trustee";
    bool no_bond = powers.find("bond_waived") != std::string::npos ||
                   powers.find("no_bond") != std::string::npos;
    map["BOND_STATEMENT"] = no_bond
                                ? "No bond shall be required of any Trustee in any jurisdiction."
                                : "Bond may be required in accordance with applicable state law.";
  }
  if (auto s = store::find_successor_trustee_name(conn, trust_id))
    map["SUCCESSOR_TRUSTEE_NAME"] = show(*s);
  ASSIGN_OR_RETURN(auto co_trustees, store::read_co_trustee_names(conn, trust_id));
  // This name is set even when there are no co-trustees, so transfer_wording also shows the
  // underscores there instead of leaving the placeholder.
  map["CO_TRUSTEE_NAMES"] =
      co_trustees.empty() ? std::string(kBlankValue) : join_shown(co_trustees, show);
  return {};
}

// The beneficiary values come from the primary beneficiaries together, or from the first
// contingent one when there is no primary beneficiary.
void add_beneficiary_share_values(std::vector<Beneficiary> &beneficiaries,
                                  const encryption::Session &session, bool reveal,
                                  const Shown &show, ValueMap &map) {
  std::vector<std::string> all_names, primary_names, contingent_names, primary_sentences;
  Beneficiary *first_primary = nullptr;
  std::int32_t primary_total = 0;
  for (Beneficiary &share : beneficiaries) {
    const store::Beneficiary &b = share.record;
    all_names.push_back(b.name);
    if (share.primary) {
      // Each share is cut to a whole number before it is added, so the total agrees with the
      // percentages in the sentences: shares of 60 and 39.9 give 60 + 39 = 99%.
      std::int32_t whole = whole_percent(percentage_of(b));
      primary_names.push_back(b.name);
      primary_sentences.push_back(share_sentence(show(b.name), whole));
      primary_total = saturating_add(primary_total, whole);
      // The pointer stays valid because this function never resizes the vector, and it lets the
      // steps below change that record in place.
      if (first_primary == nullptr)
        first_primary = &share;
    } else {
      contingent_names.push_back(b.name);
    }
  }
  map["BENEFICIARY_LIST"] =
      all_names.empty() ? std::string(kBlankValue) : join_shown(all_names, show);
  if (!beneficiaries.empty()) {
    // With no primary share every entry is contingent, so front() is the first contingent one. The
    // check above ensures the vector is not empty, which front() requires.
    store::Beneficiary &source = (first_primary ? *first_primary : beneficiaries.front()).record;
    // The spendthrift wording is chosen by the conditions as opened.
    store::Beneficiary opened = source;
    open_protected_columns(session, opened);
    show_protected_columns(session, source, reveal);
    // With several primary beneficiaries the relationship and address are still those of the
    // first, while names, total and sentences cover them all.
    map["BENEFICIARY_RELATIONSHIP"] = show(source.relationship);
    add_address_values("BENEFICIARY", source, show, map);
    if (first_primary) {
      map["BENEFICIARY_NAME"] = join_shown(primary_names, show);
      map["BENEFICIARY_PERCENTAGE"] = fmt::format("{}%", primary_total);
      map["PRIMARY_OR_CONTINGENT"] = "Primary";
      map["BENEFICIARY_DETAILS"] = join(primary_sentences, " ");
    } else {
      std::int32_t whole = whole_percent(percentage_of(source));
      map["BENEFICIARY_NAME"] = show(source.name);
      map["BENEFICIARY_PERCENTAGE"] = fmt::format("{}%", whole);
      map["PRIMARY_OR_CONTINGENT"] = "Contingent";
      map["BENEFICIARY_DETAILS"] = share_sentence(show(source.name), whole);
    }
    // Lower-casing first makes the search find "Spendthrift" too. NULL conditions take the second
    // wording.
    map["SPENDTHRIFT_EXCEPTIONS"] =
        to_lower(text(opened.conditions)).find("spendthrift") != std::string::npos
            ? "Notwithstanding the spendthrift protection, the Trustee may make distributions to "
              "satisfy legal obligations."
            : "No beneficiary shall have the power to anticipate, assign, or encumber their "
              "interest.";
  }
  // Set outside the block above, so it has a value even for a trust without beneficiaries.
  map["REMAINDER_DISTRIBUTION"] =
      contingent_names.empty() ? "the Primary Beneficiary" : join_shown(contingent_names, show);
}

// The trust record's own fields and the statements its type decides.
void add_trust_values(const store::TrustTermsFields &t, const Shown &show, ValueMap &map) {
  const std::string &type = t.type;
  map["TRUST_NAME"] = show(t.name);
  map["TRUST_TYPE"] = show(type);
  map["TRUST_STATE"] = show(t.state);
  map["GOVERNING_STATE"] = show(t.state);
  map["EFFECTIVE_DATE"] = show(t.effective_date);
  map["ESTABLISHED_DATE"] = show(t.established_date);
  // Types are compared exactly, so any other type or spelling, "Living" included, takes the
  // irrevocable wording in the three statements.
  bool revocable = type == "living" || type == "revocable";
  map["REVOCABILITY_STATEMENT"] = revocable ? "revocable" : "irrevocable";
  map["REVOCABILITY_LANGUAGE"] = revocable ? "expressly retains" : "does not retain";
  map["REVOCABILITY_POWER"] = revocable
                                  ? "to amend, revoke, or terminate this Trust"
                                  : "to amend or modify this Trust only as provided in its terms";
  // For other types the name stays absent, so the final fill prints the blank value where a
  // template uses it; the charitable name below works alike.
  if (type == "special_needs")
    map["SPECIAL_NEEDS_BENEFICIARY"] =
        "This Trust contains special needs provisions for beneficiaries receiving government "
        "benefits. Distributions shall be made in a manner that preserves eligibility for "
        "means-tested benefits.";
  if (type == "charitable")
    map["CHARITABLE_BENEFICIARY"] =
        "This Trust is a charitable remainder trust. Upon termination, the remainder shall be "
        "distributed to qualified charitable organizations.";
}

// The assets' total and one allocation line per asset linked to beneficiaries.
Status add_asset_values(Connection &conn, const std::string &trust_id, const Shown &show,
                        ValueMap &map) {
  ASSIGN_OR_RETURN(auto total, store::read_total_asset_value(conn, trust_id));
  // The total counts hundredths, so dividing by 100.0 rather than 100 keeps the cents: 123456
  // gives $1234.56, without thousands separators.
  map["TOTAL_ASSET_VALUE"] = fmt::format("${:.2f}", total / 100.0);
  ASSIGN_OR_RETURN(auto assets, store::read_asset_names(conn, trust_id));
  std::vector<std::string> lines;
  if (!assets.empty()) {
    ASSIGN_OR_RETURN(auto links, store::LinkedBeneficiaryQuery::prepare(conn));
    for (const auto &asset : assets) {
      ASSIGN_OR_RETURN(auto linked, links.names(asset.id));
      // An asset without linked beneficiaries gets no line; one linked to two gives, for example,
      // "House: Ann, Ben".
      if (!linked.empty())
        lines.push_back(show(asset.name) + ": " + join_shown(linked, show));
    }
  }
  map["ASSET_ALLOCATION"] =
      lines.empty() ? "No specific asset allocations designated." : join(lines, "\n");
  return {};
}

} // namespace

std::string TermsService::maybe_decrypt(const encryption::Session &session, std::string_view text) {
  // Text not recognised as encrypted is returned unchanged, so callers may pass plain and
  // encrypted values alike.
  if (!encryption::is_encrypted_data(text))
    return std::string(text);
  return encryption::decrypt_field_with_stored_key(session, text);
}

// Collects the values group by group into one map. Reads under RETURN_IF_ERROR or ASSIGN_OR_RETURN
// end the build with their error, so a caller gets no half-filled map; a find_ call with nothing
// to give only leaves its names out. The groups set separate names, so none overwrites another's
// value.
Result<ValueMap> TermsService::build_entity_data(Connection &conn,
                                                 const encryption::Session &session,
                                                 const std::string &trust_id, bool reveal,
                                                 ValueForm form) {
  const Shown show{form};
  ValueMap map;
  RETURN_IF_ERROR(add_grantor_values(conn, session, trust_id, reveal, show, map));
  RETURN_IF_ERROR(add_trustee_values(conn, session, trust_id, reveal, show, map));
  ASSIGN_OR_RETURN(auto beneficiaries, store::read_beneficiary_shares(conn, trust_id));
  add_beneficiary_share_values(beneficiaries, session, reveal, show, map);
  // vesting_age reports no failure, so this name is present in every finished map, with "25" as
  // the fallback.
  map["VESTING_AGE"] = vesting_age(conn, trust_id);
  if (auto name = store::find_protector_name(conn, trust_id))
    map["TRUST_PROTECTOR_NAME"] = show(*name);
  if (auto powers = store::find_protector_powers(conn, trust_id))
    map["TRUST_PROTECTOR_POWERS"] = show(*powers);
  if (auto trust = store::find_trust_terms_fields(conn, trust_id))
    add_trust_values(*trust, show, map);
  RETURN_IF_ERROR(add_asset_values(conn, trust_id, show, map));
  return map;
}

} // namespace vellacorde::services
