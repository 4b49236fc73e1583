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

} // namespace vellacorde::store
