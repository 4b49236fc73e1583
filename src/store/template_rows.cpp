#include "store/template_rows.hpp"

#include <utility>

#include "store/statements.hpp"

namespace vellacorde::store {

Result<std::vector<TemplateCategory>> read_template_categories(sqlite::Connection &conn) {
  auto query = conn.prepare(
      "SELECT id, category, COALESCE(trust_type, 'all') FROM templates ORDER BY category, id");
  if (!query)
    return fail(query.error());
  std::vector<TemplateCategory> out;
  while (true) {
    auto row = query->step();
    if (!row || !*row)
      break;
    auto id = query->text(0);
    auto category = query->text(1);
    if (!id || !category)
      continue;
    out.push_back({std::move(*id), std::move(*category)});
  }
  return out;
}

Result<TemplateWriter> TemplateWriter::prepare(sqlite::Connection &conn) {
  auto exists = conn.prepare("SELECT 1 FROM templates WHERE id = ?");
  if (!exists)
    return fail(exists.error());
  auto upsert = conn.prepare(insert_sql<ClauseTemplate>(OnConflict::update));
  if (!upsert)
    return fail(upsert.error());
  return TemplateWriter(std::move(*exists), std::move(*upsert));
}

Result<bool> TemplateWriter::exists(const std::string &id) {
  exists_.reset();
  exists_.bind(1, id);
  return exists_.step();
}

Status TemplateWriter::upsert(const ClauseTemplate &entry) {
  upsert_.reset();
  bind_row(upsert_, entry);
  if (auto ran = upsert_.run(); !ran)
    return fail(ran.error());
  return {};
}

Result<TemplateTermsQuery> TemplateTermsQuery::prepare(sqlite::Connection &conn) {
  auto statement = conn.prepare("SELECT default_terms, state_variations FROM templates WHERE id = ?");
  if (!statement)
    return fail(statement.error());
  return TemplateTermsQuery(std::move(*statement));
}

Result<TemplateTerms> TemplateTermsQuery::read(std::string_view template_id) {
  statement_.reset();
  statement_.bind(1, template_id);
  auto row = statement_.step();
  if (!row)
    return fail(row.error());
  if (!*row)
    return fail(sqlite::kNoRows);
  auto default_terms = statement_.text(0);
  if (!default_terms)
    return fail(default_terms.error());
  auto variations = statement_.optional_text(1);
  if (!variations)
    return fail(variations.error());
  return TemplateTerms{std::move(*default_terms), std::move(*variations)};
}

Result<std::string> read_template_default_terms(sqlite::Connection &conn,
                                                std::string_view template_id) {
  auto statement = conn.prepare("SELECT default_terms FROM templates WHERE id = ?");
  if (!statement)
    return fail(statement.error());
  statement->bind(1, template_id);
  return sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.text(0); });
}

} // namespace vellacorde::store
