// The placeholder values of one trust (TermsService::build_entity_data).
#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "encryption/field_encryption.hpp"
#include "services/masking.hpp"
#include "services/terms_clause_config.hpp"
#include "services/terms_service.hpp"

namespace vellacorde::services {
namespace {

using sqlite::Connection;
using sqlite::Statement;

// A text column; NULL reads as the empty text, any other storage class is an error.
Result<std::string> text_or_empty(const Statement &row, int index) {
  auto value = row.optional_text(index);
  if (!value)
    return fail(value.error());
  return value->value_or(std::string());
}

// Reads `count` text columns from the start of the row.
Result<std::vector<std::string>> texts_of(const Statement &row, int count) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto value = text_or_empty(row, i);
    if (!value)
      return fail(value.error());
    out.push_back(std::move(*value));
  }
  return out;
}

// Prepares `sql`, binds `bound` to its parameters and hands each row's first `columns` texts
// to `each`. Any failure ends the walk with the database's text.
template <class Each>
Status for_each_row(Connection &conn, std::string_view sql, const std::vector<std::string> &bound,
                    int columns, Each &&each) {
  auto statement = conn.prepare(sql);
  if (!statement)
    return fail(statement.error());
  for (std::size_t i = 0; i < bound.size(); ++i)
    statement->bind(static_cast<int>(i + 1), bound[i]);
  while (true) {
    auto row = statement->step();
    if (!row)
      return fail(row.error());
    if (!*row)
      return {};
    auto values = texts_of(*statement, columns);
    if (!values)
      return fail(values.error());
    each(std::move(*values));
  }
}

// The first row's texts, or nothing on no row or any failure (for the optional reads).
std::optional<std::vector<std::string>> first_row(Connection &conn, std::string_view sql,
                                                  const std::string &trust_id, int columns) {
  auto statement = conn.prepare(sql);
  if (!statement)
    return std::nullopt;
  statement->bind(1, trust_id);
  auto row = statement->step();
  if (!row || !*row)
    return std::nullopt;
  auto values = texts_of(*statement, columns);
  if (!values)
    return std::nullopt;
  return std::move(*values);
}

std::string join(const std::vector<std::string> &items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0)
      out += separator;
    out += items[i];
  }
  return out;
}

// Whole-number part toward zero, saturating at the 32-bit range (NaN gives 0).
std::int32_t whole_percent(double percentage) {
  if (std::isnan(percentage))
    return 0;
  if (percentage >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (percentage <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(percentage);
}

std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
  std::int32_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<std::int32_t>::max()
                 : std::numeric_limits<std::int32_t>::min();
  return sum;
}

std::string share_sentence(const std::string &name, std::int32_t whole) {
  return fmt::format("{} shall receive {}% of any distributions made under this Trust.", name,
                     whole);
}

// A protected value as the terms show it with reveal off: masked when stored encrypted, so no
// ciphertext reaches a document; "****" when it cannot be decrypted at all.
std::string masked(const std::string &stored) {
  if (!encryption::is_encrypted_data(stored))
    return stored;
  std::string plain = encryption::decrypt_field_with_stored_key(stored);
  if (plain == stored)
    return "****";
  return mask_tax_id(plain);
}

struct Beneficiary {
  std::string name;
  double percentage = 0;
  std::string conditions;
  bool primary = false;
  std::string relationship, address, city, state, zip;
};

Result<std::vector<Beneficiary>> read_beneficiaries(Connection &conn, const std::string &trust_id) {
  auto statement =
      conn.prepare("SELECT name, percentage, conditions, is_primary, relationship, address, city, "
                   "state, zip FROM beneficiaries WHERE trust_id = ?");
  if (!statement)
    return fail(statement.error());
  statement->bind(1, trust_id);
  std::vector<Beneficiary> rows;
  while (true) {
    auto row = statement->step();
    if (!row)
      return fail(row.error());
    if (!*row)
      return rows;
    Beneficiary b;
    auto percentage = statement->optional_real(1);
    if (!percentage)
      return fail(percentage.error());
    b.percentage = percentage->value_or(0.0);
    auto is_primary = statement->optional_int32(3);
    if (!is_primary)
      return fail(is_primary.error());
    b.primary = *is_primary == 1;
    std::string *texts[] = {&b.name, &b.conditions, &b.relationship, &b.address,
                            &b.city, &b.state,      &b.zip};
    const int columns[] = {0, 2, 4, 5, 6, 7, 8};
    for (std::size_t i = 0; i < std::size(columns); ++i) {
      auto value = text_or_empty(*statement, columns[i]);
      if (!value)
        return fail(value.error());
      *texts[i] = std::move(*value);
    }
    rows.push_back(std::move(b));
  }
}

std::string vesting_age(Connection &conn, const std::string &trust_id) {
  std::string age = "25";
  auto config =
      first_row(conn, "SELECT clauses FROM trust_clause_configs WHERE trust_id = ?", trust_id, 1);
  if (!config)
    return age;
  auto elements = parse_clause_config((*config)[0]);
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
    break;
  }
  return age;
}

} // namespace

std::string TermsService::maybe_decrypt(std::string_view text) {
  if (!encryption::is_encrypted_data(text))
    return std::string(text);
  return encryption::decrypt_field_with_stored_key(text);
}

Result<ValueMap> TermsService::build_entity_data(Connection &conn, const std::string &trust_id,
                                                 bool reveal) {
  ValueMap map;
  auto protect = [reveal](const std::string &stored) {
    return reveal ? maybe_decrypt(stored) : masked(stored);
  };

  // 1. Grantors: names of all, contact fields of the first, names of their snapshots.
  std::vector<std::string> grantor_ids, grantor_names;
  auto grantors = for_each_row(
      conn, "SELECT id, name, address, city, state, zip, email FROM grantors WHERE trust_id = ?",
      {trust_id}, 7, [&](std::vector<std::string> row) {
        if (grantor_ids.empty()) {
          map["GRANTOR_ADDRESS"] = protect(row[2]);
          map["GRANTOR_CITY"] = protect(row[3]);
          map["GRANTOR_STATE"] = protect(row[4]);
          map["GRANTOR_ZIP"] = protect(row[5]);
          map["GRANTOR_EMAIL"] = protect(row[6]);
        }
        grantor_ids.push_back(std::move(row[0]));
        grantor_names.push_back(std::move(row[1]));
      });
  if (!grantors)
    return fail(grantors.error());
  std::vector<std::string> version_names;
  if (!grantor_ids.empty()) {
    std::string marks = "?";
    for (std::size_t i = 1; i < grantor_ids.size(); ++i)
      marks += ",?";
    std::string sql =
        "SELECT DISTINCT name FROM grantor_versions WHERE grantor_id IN (" + marks + ")";
    auto statement = conn.prepare(sql);
    if (!statement)
      return fail(statement.error());
    for (std::size_t i = 0; i < grantor_ids.size(); ++i)
      statement->bind(static_cast<int>(i + 1), grantor_ids[i]);
    while (true) {
      auto row = statement->step();
      if (!row)
        return fail(row.error());
      if (!*row)
        break;
      auto name = statement->text(0); // a NULL snapshot name is an error here
      if (!name)
        return fail(name.error());
      version_names.push_back(std::move(*name));
    }
  }
  map["GRANTOR_NAME"] = join(grantor_names, ", ");
  map["GRANTOR_VERSION_NAME"] =
      version_names.empty() ? map["GRANTOR_NAME"] : join(version_names, ", ");

  // 2. Primary trustee: all nine names or none.
  if (auto t = first_row(conn,
                         "SELECT name, address, city, state, zip, email, phone, powers FROM "
                         "trustees WHERE trust_id = ? AND role = 'primary' LIMIT 1",
                         trust_id, 8)) {
    const auto &row = *t;
    map["TRUSTEE_NAME"] = row[0];
    map["TRUSTEE_ADDRESS"] = protect(row[1]);
    map["TRUSTEE_CITY"] = protect(row[2]);
    map["TRUSTEE_STATE"] = protect(row[3]);
    map["TRUSTEE_ZIP"] = protect(row[4]);
    map["TRUSTEE_EMAIL"] = protect(row[5]);
    map["TRUSTEE_PHONE"] = protect(row[6]);
    const std::string &powers = row[7];
    map["DISTRIBUTION_STANDARD"] = powers.find("distribution") != std::string::npos
                                       ? "health, education, maintenance, and support (HEMS)"
                                       : "sole discretion of the Trustee";
    bool no_bond = powers.find("bond_waived") != std::string::npos ||
                   powers.find("no_bond") != std::string::npos;
    map["BOND_STATEMENT"] = no_bond
                                ? "No bond shall be required of any Trustee in any jurisdiction."
                                : "Bond may be required in accordance with applicable state law.";
  }

  // 3. Other trustees.
  if (auto s = first_row(conn,
                         "SELECT name FROM trustees WHERE trust_id = ? AND role = 'successor' "
                         "LIMIT 1",
                         trust_id, 1))
    map["SUCCESSOR_TRUSTEE_NAME"] = (*s)[0];
  std::vector<std::string> co_trustees;
  auto co = for_each_row(
      conn, "SELECT name FROM trustees WHERE trust_id = ? AND role = 'co_trustee'", {trust_id}, 1,
      [&](std::vector<std::string> row) { co_trustees.push_back(row[0]); });
  if (!co)
    return fail(co.error());
  map["CO_TRUSTEE_NAMES"] =
      co_trustees.empty() ? std::string(kBlankValue) : join(co_trustees, ", ");

  // 4. Beneficiaries.
  auto beneficiaries = read_beneficiaries(conn, trust_id);
  if (!beneficiaries)
    return fail(beneficiaries.error());
  std::vector<std::string> all_names, primary_names, contingent_names, primary_sentences;
  const Beneficiary *first_primary = nullptr;
  std::int32_t primary_total = 0;
  for (const Beneficiary &b : *beneficiaries) {
    all_names.push_back(b.name);
    if (b.primary) {
      std::int32_t whole = whole_percent(b.percentage);
      primary_names.push_back(b.name);
      primary_sentences.push_back(share_sentence(b.name, whole));
      primary_total = saturating_add(primary_total, whole);
      if (first_primary == nullptr)
        first_primary = &b;
    } else {
      contingent_names.push_back(b.name);
    }
  }
  map["BENEFICIARY_LIST"] = all_names.empty() ? std::string(kBlankValue) : join(all_names, ", ");
  if (!beneficiaries->empty()) {
    const Beneficiary &source = first_primary ? *first_primary : beneficiaries->front();
    map["BENEFICIARY_RELATIONSHIP"] = protect(source.relationship);
    map["BENEFICIARY_ADDRESS"] = protect(source.address);
    map["BENEFICIARY_CITY"] = protect(source.city);
    map["BENEFICIARY_STATE"] = protect(source.state);
    map["BENEFICIARY_ZIP"] = protect(source.zip);
    if (first_primary) {
      map["BENEFICIARY_NAME"] = join(primary_names, ", ");
      map["BENEFICIARY_PERCENTAGE"] = fmt::format("{}%", primary_total);
      map["PRIMARY_OR_CONTINGENT"] = "Primary";
      map["BENEFICIARY_DETAILS"] = join(primary_sentences, " ");
    } else {
      std::int32_t whole = whole_percent(source.percentage);
      map["BENEFICIARY_NAME"] = source.name;
      map["BENEFICIARY_PERCENTAGE"] = fmt::format("{}%", whole);
      map["PRIMARY_OR_CONTINGENT"] = "Contingent";
      map["BENEFICIARY_DETAILS"] = share_sentence(source.name, whole);
    }
    map["SPENDTHRIFT_EXCEPTIONS"] =
        to_lower(source.conditions).find("spendthrift") != std::string::npos
            ? "Notwithstanding the spendthrift protection, the Trustee may make distributions to "
              "satisfy legal obligations."
            : "No beneficiary shall have the power to anticipate, assign, or encumber their "
              "interest.";
  }
  map["REMAINDER_DISTRIBUTION"] =
      contingent_names.empty() ? "the Primary Beneficiary" : join(contingent_names, ", ");

  // 5. Vesting age.
  map["VESTING_AGE"] = vesting_age(conn, trust_id);

  // 6. Trust protector.
  {
    auto statement = conn.prepare("SELECT name FROM trust_protectors WHERE trust_id = ? LIMIT 1");
    if (statement) {
      statement->bind(1, trust_id);
      auto name = sqlite::query_one(*statement, [](Statement &s) { return s.optional_text(0); });
      if (name && *name)
        map["TRUST_PROTECTOR_NAME"] = **name;
    }
  }
  if (auto p = first_row(conn,
                         "SELECT powers FROM trust_protectors WHERE trust_id = ? AND powers IS NOT "
                         "NULL AND powers != '' LIMIT 1",
                         trust_id, 1))
    map["TRUST_PROTECTOR_POWERS"] = (*p)[0];

  // 7. The trust record.
  if (auto t = first_row(conn,
                         "SELECT name, type, state, effective_date, established_date FROM trusts "
                         "WHERE id = ?",
                         trust_id, 5)) {
    const auto &row = *t;
    const std::string &type = row[1];
    map["TRUST_NAME"] = row[0];
    map["TRUST_TYPE"] = type;
    map["TRUST_STATE"] = row[2];
    map["GOVERNING_STATE"] = row[2];
    map["EFFECTIVE_DATE"] = row[3];
    map["ESTABLISHED_DATE"] = row[4];
    bool revocable = type == "living" || type == "revocable";
    map["REVOCABILITY_STATEMENT"] = revocable ? "revocable" : "irrevocable";
    map["REVOCABILITY_LANGUAGE"] = revocable ? "expressly retains" : "does not retain";
    map["REVOCABILITY_POWER"] = revocable
                                    ? "to amend, revoke, or terminate this Trust"
                                    : "to amend or modify this Trust only as provided in its terms";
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

  // 8. Assets: the total and the allocation lines.
  {
    auto statement = conn.prepare("SELECT COALESCE(SUM(value), 0) FROM assets WHERE trust_id = ?");
    if (!statement)
      return fail(statement.error());
    statement->bind(1, trust_id);
    auto total = sqlite::query_one(*statement, [](Statement &s) { return s.real(0); });
    if (!total)
      return fail(total.error());
    map["TOTAL_ASSET_VALUE"] = fmt::format("${:.2f}", *total / 100.0);
  }
  std::vector<std::pair<std::string, std::string>> assets;
  auto listed = for_each_row(conn, "SELECT id, name FROM assets WHERE trust_id = ?", {trust_id}, 2,
                             [&](std::vector<std::string> row) {
                               assets.emplace_back(std::move(row[0]), std::move(row[1]));
                             });
  if (!listed)
    return fail(listed.error());
  std::vector<std::string> lines;
  if (!assets.empty()) {
    auto links = conn.prepare("SELECT b.name FROM beneficiaries b JOIN asset_beneficiaries ab ON "
                              "b.id = ab.beneficiary_id WHERE ab.asset_id = ?");
    if (!links)
      return fail(links.error());
    for (const auto &[id, name] : assets) {
      links->reset();
      links->bind(1, id);
      std::vector<std::string> linked;
      while (true) {
        auto row = links->step();
        if (!row)
          return fail(row.error());
        if (!*row)
          break;
        auto beneficiary = text_or_empty(*links, 0);
        if (!beneficiary)
          return fail(beneficiary.error());
        linked.push_back(std::move(*beneficiary));
      }
      if (!linked.empty())
        lines.push_back(name + ": " + join(linked, ", "));
    }
  }
  map["ASSET_ALLOCATION"] =
      lines.empty() ? "No specific asset allocations designated." : join(lines, "\n");
  return map;
}

} // namespace vellacorde::services
