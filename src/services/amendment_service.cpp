/*
 * Builds amendment, clause and signature records, hands them to the store layer, and shapes what
 * the store returns into JSON. The service holds no state: each call works on the connection it is
 * given, and store errors pass straight to the caller. New records get their id and timestamp
 * here, before the insert. Deletion is the one operation that opens its own transaction; promotion
 * reads a clause with its amendment's name and writes a template under an id derived from the
 * clause.
 */
#include "services/amendment_service.hpp"

#include <algorithm>

#include "store/amendment_rows.hpp"
#include "store/records.hpp"
#include "store/statements.hpp"
#include "store/terms_version_rows.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

namespace vellacorde::services {
namespace {

// The detail's lists: each record in its value form.
template <class R> Json value_forms(const std::vector<R> &records) {
  // Starting from an explicit array means that an amendment without clauses or signatures still
  // yields an empty list under its key.
  Json rows = Json::array();
  for (const auto &record : records)
    rows.push_back(store::value_form(record));
  return rows;
}

} // namespace

// The same clause id gives the same result on each call, which promote_to_global relies on to
// recognise an earlier copy. For example, "a1-b2" becomes "amendment_global_a1_b2".
std::string global_template_id(const std::string &clause_id) {
  std::string id = clause_id;
  std::replace(id.begin(), id.end(), '-', '_');
  return "amendment_global_" + id;
}

Result<Amendment>
AmendmentService::create_amendment(sqlite::Connection &conn, const std::string &trust_id,
                                   const std::string &name,
                                   const std::optional<std::string> &description,
                                   const std::optional<std::string> &effective_date) {
  // Values are matched to fields by position. Neighbours such as trust_id and name are both
  // strings, so swapping them would still compile and store the wrong data. A new amendment starts
  // as "draft" with its last field unset.
  Amendment amendment{
      new_uuid_v4(),           trust_id,    name, description, effective_date, "draft",
      timeutil::now_rfc3339(), std::nullopt};
  RETURN_IF_ERROR(store::insert_row(conn, amendment));
  return amendment;
}

Result<std::vector<Amendment>> AmendmentService::get_amendments(sqlite::Connection &conn,
                                                                const std::string &trust_id) {
  return store::read_amendments(conn, trust_id);
}

Result<std::int32_t> AmendmentService::get_amendment_count(sqlite::Connection &conn,
                                                           const std::string &trust_id) {
  return store::count_amendments(conn, trust_id);
}

Result<Json> AmendmentService::get_amendment_detail(sqlite::Connection &conn,
                                                    const std::string &amendment_id) {
  // An amendment that cannot be read ends the call here, so no detail is returned with its lists
  // but without its amendment.
  ASSIGN_OR_RETURN(auto amendment, store::read_amendment(conn, amendment_id));
  ASSIGN_OR_RETURN(auto parts, store::read_amendment_parts(conn, amendment_id));

  Json detail = Json::object();
  detail["amendment"] = store::value_form(amendment);
  detail["clauses"] = value_forms(parts.clauses);
  detail["signatures"] = value_forms(parts.signatures);
  return detail;
}

// The status text reaches the store as given, accompanied by the current time.
Status AmendmentService::update_amendment_status(sqlite::Connection &conn,
                                                 const std::string &amendment_id,
                                                 const std::string &status) {
  return store::update_amendment_status(conn, amendment_id, status, timeutil::now_rfc3339());
}

Status AmendmentService::delete_amendment(sqlite::Connection &conn,
                                          const std::string &amendment_id) {
  // Begun before the first delete so that all of them share one outcome. The commit's own status
  // is returned, so a failed commit is reported as a failed deletion.
  ASSIGN_OR_RETURN(auto transaction, sqlite::Transaction::begin(conn));
  RETURN_IF_ERROR(store::delete_amendment_rows(
      conn, amendment_id)); // the transaction rolls back as it goes out of scope
  return transaction.commit();
}

Result<AmendmentClause>
AmendmentService::add_clause(sqlite::Connection &conn, const std::string &amendment_id,
                             const std::optional<std::string> &clause_id, const std::string &action,
                             const std::optional<std::string> &original_text,
                             const std::string &new_text, bool is_included_in_terms) {
  // The generated id names this new row, while clause_id is the caller's reference. An absent
  // original_text stays nullopt, unlike an absent clause_id.
  AmendmentClause clause{new_uuid_v4(),
                         amendment_id,
                         clause_id.value_or(std::string()),
                         action,
                         original_text,
                         new_text,
                         is_included_in_terms,
                         timeutil::now_rfc3339()};
  RETURN_IF_ERROR(store::insert_row(conn, clause));
  return clause;
}

Result<AmendmentSignature>
AmendmentService::add_signature(sqlite::Connection &conn, const std::string &amendment_id,
                                const std::string &signer_name, const std::string &signer_type,
                                const std::string &signed_date,
                                const std::optional<std::string> &notes) {
  // signed_date is the caller's text; the final field records when the signature was entered, so
  // the two can differ.
  AmendmentSignature signature{
      new_uuid_v4(), amendment_id,           signer_name, signer_type, signed_date,
      notes,         timeutil::now_rfc3339()};
  RETURN_IF_ERROR(store::insert_row(conn, signature));
  return signature;
}

Result<std::vector<Json>>
AmendmentService::get_amendment_clauses_for_trust(sqlite::Connection &conn,
                                                  const std::string &trust_id) {
  ASSIGN_OR_RETURN(auto clauses, store::read_trust_amendment_clauses(conn, trust_id));
  std::vector<Json> entries;
  entries.reserve(clauses.size());
  // Bound by non-const reference so that each name can be moved out of the local list rather than
  // copied.
  for (auto &[clause, amendment_name] : clauses) {
    Json entry = store::value_form(clause);
    entry["amendment_name"] = std::move(amendment_name);
    entries.push_back(std::move(entry));
  }
  return entries;
}

Status AmendmentService::toggle_amendment_clause_inclusion(sqlite::Connection &conn,
                                                           const std::string &clause_id,
                                                           bool included) {
  return store::update_clause_inclusion(conn, clause_id, included);
}

Status AmendmentService::promote_to_global(sqlite::Connection &conn, const std::string &clause_id) {
  // Supplies both the wording and the amendment's name; if this read fails, nothing is written. An
  // amendment called "Fee change" gives the template the title "Amendment: Fee change".
  ASSIGN_OR_RETURN(auto found, store::read_clause_source(conn, clause_id));

  const store::ClauseTemplate global{global_template_id(clause_id),
                                     "Amendment: " + found.amendment_name,
                                     "Global clause from '" + found.amendment_name + "'",
                                     "amendment",
                                     std::move(found.wording),
                                     "",
                                     "amendment"};
  // A repeated promotion arrives with the same id and is ignored while still counting as success.
  // The first copy therefore stays as it was, even if the amendment has since been renamed.
  return store::insert_row(conn, global, store::OnConflict::ignore);
}

Result<std::vector<TermsVersion>> AmendmentService::get_versions(sqlite::Connection &conn,
                                                                 const std::string &trust_id) {
  return store::read_terms_versions(conn, trust_id);
}

// Looks up one version by its row id, not by its version number within a trust.
Result<TermsVersion> AmendmentService::get_version(sqlite::Connection &conn,
                                                   const std::string &version_id) {
  return store::read_terms_version(conn, version_id);
}

} // namespace vellacorde::services
