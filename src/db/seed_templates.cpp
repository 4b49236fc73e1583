#include "db/seed_templates.hpp"

#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "support/json.hpp"

namespace vellacorde::db {

// The templates in seed order, built in from seed_templates.json.
extern const std::string_view kSeedTemplatesJson;

namespace {

// Every seed row is of this type; the trust's own type plays no part in which
// clauses apply.
constexpr std::string_view kTemplateType = "living";

constexpr std::string_view kColumns =
    "(id, name, description, type, default_terms, required_fields, trust_type, "
    "category";
constexpr std::string_view kInsert = "INSERT INTO templates ";
constexpr std::string_view kInsertOrIgnore = "INSERT OR IGNORE INTO templates ";

// Seed order, as written in the data. Rows 17 to 25 came later than the rest; the
// migrations below pick them by id.
const OrderedJson &seed_rows() {
  static const OrderedJson rows = [] {
    // Built-in data: a parse failure is a build fault, which the seed tests catch.
    OrderedJson parsed = OrderedJson::parse(kSeedTemplatesJson, nullptr, false);
    if (!parsed.is_array())
      std::abort();
    return parsed;
  }();
  return rows;
}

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

enum class Columns { WithStateVariations, WithoutStateVariations };

std::string columns_clause(Columns columns) {
  std::string out(kColumns);
  if (columns == Columns::WithStateVariations)
    out += ", state_variations";
  out += ") VALUES ";
  return out;
}

std::string row_values(const OrderedJson &row, Columns columns) {
  const auto text = [&row](const char *key) -> const std::string & {
    return row.at(key).get_ref<const std::string &>();
  };
  std::string out = "(";
  for (std::string_view value :
       {std::string_view(text("id")), std::string_view(text("name")),
        std::string_view(text("description")), kTemplateType,
        std::string_view(text("default_terms")), std::string_view(text("required_fields")),
        std::string_view(text("trust_type")), std::string_view(text("category"))}) {
    out += sql_literal(value);
    out += ", ";
  }
  if (columns == Columns::WithStateVariations) {
    // Absent: the column is NULL.
    const auto variations = row.find("state_variations");
    out += variations == row.end() ? std::string("NULL") : sql_literal(compact(*variations));
  } else {
    out.resize(out.size() - 2); // drop the last ", "
  }
  out += ")";
  return out;
}

const OrderedJson &row_by_id(std::string_view id) {
  for (const auto &row : seed_rows()) {
    if (row.at("id").get_ref<const std::string &>() == id)
      return row;
  }
  // The ids below name rows of the built-in data; a missing one is a programming error.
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
    for (const auto &row : seed_rows()) {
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
          "asset_assignment_personal_property", "asset_assignment_business", "age_based_vesting"}) {
      out.push_back(insert_rows(kInsertOrIgnore, Columns::WithStateVariations, {id}));
    }
    return out;
  }();
  return statements;
}

const std::string &migration7_sql() {
  static const std::string sql = "UPDATE templates SET default_terms = '{{BENEFICIARY_DETAILS}}', "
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

const std::string &migration10_sql() {
  static const std::string sql =
      "UPDATE templates SET trust_type = " +
      sql_literal(row_by_id("spendthrift_clause").at("trust_type").get_ref<const std::string &>()) +
      " WHERE id = 'spendthrift_clause' AND trust_type = 'all'";
  return sql;
}

} // namespace vellacorde::db
