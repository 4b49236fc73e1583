#pragma once
// The rows of templates, the clause templates: the id and category list a new trust's clause
// configuration is built from, and the writer a template update stores its entries through. All
// of them run on a connection whose lock the caller holds.
#include <string>
#include <vector>

#include "store/records.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// A template's id and category.
struct TemplateCategory {
  std::string id;
  std::string category;
};

// Every template by category, then id. A row whose id or category is not a text is passed over,
// and a failing step ends the list with the rows read so far; only a statement that cannot be
// prepared fails.
Result<std::vector<TemplateCategory>> read_template_categories(sqlite::Connection &conn);

// Stores the templates of an update one by one, its two statements prepared once. A stored
// template keeps the columns a template update does not write.
class TemplateWriter {
public:
  // Fails with the database's text when either statement cannot be prepared (the lookup first).
  static Result<TemplateWriter> prepare(sqlite::Connection &conn);

  // Whether a template with this id is stored.
  Result<bool> exists(const std::string &id);

  // Adds `entry`, or changes the written columns of the stored template with its id.
  Status upsert(const ClauseTemplate &entry);

private:
  TemplateWriter(sqlite::Statement exists, sqlite::Statement upsert)
      : exists_(std::move(exists)), upsert_(std::move(upsert)) {}
  sqlite::Statement exists_;
  sqlite::Statement upsert_;
};

// A template's default text and its state variations (a JSON object text, or NULL).
struct TemplateTerms {
  std::string default_terms;
  std::optional<std::string> state_variations;
};

// The texts of templates by id through one statement prepared once, for reading many clauses
// in a row.
class TemplateTermsQuery {
public:
  static Result<TemplateTermsQuery> prepare(sqlite::Connection &conn);

  // An unknown id gives "Query returned no rows".
  Result<TemplateTerms> read(std::string_view template_id);

private:
  explicit TemplateTermsQuery(sqlite::Statement statement) : statement_(std::move(statement)) {}
  sqlite::Statement statement_;
};

// A template's default text; an unknown id gives "Query returned no rows".
Result<std::string> read_template_default_terms(sqlite::Connection &conn,
                                                std::string_view template_id);

} // namespace vellacorde::store
