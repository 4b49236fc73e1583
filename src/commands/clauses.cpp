#include "commands/clauses.hpp"

#include "services/terms_clause_config.hpp"
#include "store/clause_rows.hpp"
#include "store/records.hpp"
#include "store/statements.hpp"
#include "store/trust_terms_rows.hpp"

namespace vellacorde::commands {

Result<Json> get_templates(sqlite::Connection &conn) {
  ASSIGN_OR_RETURN(auto templates, store::read_clause_templates(conn));
  Json list = Json::array();
  for (const auto &entry : templates)
    list.push_back(store::value_form(entry));
  return list;
}

Result<std::string> get_trust_clause_configs(sqlite::Connection &conn,
                                             const std::string &trust_id) {
  auto clauses = store::read_clause_config(conn, trust_id);
  // Only a missing row means "no configuration yet"; any other failure must not look like
  // one, or the clause editor would save its default over the real configuration.
  if (!clauses && clauses.error().code == ErrorCode::not_found)
    clauses = std::string("[]");
  RETURN_IF_ERROR(clauses);
  return compact(Json{{"clauses", std::move(*clauses)}});
}

Status save_trust_clause_configs(sqlite::Connection &conn, const std::string &trust_id,
                                 const std::string &clauses) {
  RETURN_IF_ERROR(services::check_clause_config_text(clauses));
  ASSIGN_OR_RETURN(auto changed, store::update_clause_config(conn, trust_id, clauses));
  if (changed > 0)
    return {};
  // No row yet: create it, but only for a trust that exists.
  ASSIGN_OR_RETURN(auto exists, store::trust_exists(conn, trust_id));
  if (!exists)
    return {};
  return store::insert_row(conn, store::ClauseConfiguration{trust_id, clauses});
}

} // namespace vellacorde::commands
