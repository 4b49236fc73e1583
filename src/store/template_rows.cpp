/*
 * Reads and writes clause templates, either in one call or through objects that keep prepared
 * statements for many calls. Those objects come only from their prepare functions, so one that
 * exists has its statements ready. Each later call resets its statement, binds the new values and
 * steps, which means a result must be copied out before the next call.
 */
#include "store/template_rows.hpp"

#include <utility>

#include "store/statements.hpp"

namespace vellacorde::store {

Result<std::vector<TemplateCategory>> read_template_categories(sqlite::Connection &conn) {
  ASSIGN_OR_RETURN(
      auto query,
      conn.prepare(
          "SELECT id, category, COALESCE(trust_type, 'all') FROM templates ORDER BY category, id"));
  std::vector<TemplateCategory> out;
  while (true) {
    auto row = query.step();
    if (!row || !*row)
      break;
    auto id = query.text(0);
    auto category = query.text(1);
    if (!id || !category)
      continue;
    out.push_back({std::move(*id), std::move(*category)});
  }
  return out;
}

Result<TemplateWriter> TemplateWriter::prepare(sqlite::Connection &conn) {
  ASSIGN_OR_RETURN(auto exists, conn.prepare("SELECT 1 FROM templates WHERE id = ?"));
  // The update form changes the stored row in place; the replace form would delete it first and
  // lose the columns that are not written.
  ASSIGN_OR_RETURN(auto upsert, conn.prepare(insert_sql<ClauseTemplate>(OnConflict::update)));
  return TemplateWriter(std::move(exists), std::move(upsert));
}

Result<bool> TemplateWriter::exists(const std::string &id) {
  exists_.reset();
  exists_.bind(1, id);
  // The step's own answer is the result: a row means the id is stored. The statement stays on that
  // row until the next reset.
  return exists_.step();
}

Status TemplateWriter::upsert(const ClauseTemplate &entry) {
  upsert_.reset();
  bind_row(upsert_, entry);
  RETURN_IF_ERROR(upsert_.run());
  return {};
}

Result<TemplateTermsQuery> TemplateTermsQuery::prepare(sqlite::Connection &conn) {
  ASSIGN_OR_RETURN(
      auto statement,
      conn.prepare("SELECT default_terms, state_variations FROM templates WHERE id = ?"));
  return TemplateTermsQuery(std::move(statement));
}

Result<TemplateTerms> TemplateTermsQuery::read(std::string_view template_id) {
  statement_.reset();
  statement_.bind(1, template_id);
  ASSIGN_OR_RETURN(auto row, statement_.step());
  // The step succeeded but found no row, which is turned into an error here so that callers get
  // either both texts or a failure.
  if (!row)
    return fail(ErrorCode::not_found, sqlite::kNoRows);
  ASSIGN_OR_RETURN(auto default_terms, statement_.text(0));
  // Read as optional because a template may have no variations, while the default text above is
  // required.
  ASSIGN_OR_RETURN(auto variations, statement_.optional_text(1));
  return TemplateTerms{std::move(default_terms), std::move(variations)};
}

Result<std::string> read_template_default_terms(sqlite::Connection &conn,
                                                std::string_view template_id) {
  ASSIGN_OR_RETURN(auto statement,
                   conn.prepare("SELECT default_terms FROM templates WHERE id = ?"));
  statement.bind(1, template_id);
  return sqlite::query_one(statement, [](sqlite::Statement &s) { return s.text(0); });
}

} // namespace vellacorde::store
