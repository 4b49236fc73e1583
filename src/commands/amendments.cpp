/*
 * Carries out the amendment commands by calling AmendmentService and converting its results into
 * the form the reply needs: a text, a Json value, a count or a bare Status. A service error is
 * returned to the caller before any conversion takes place. Deleting is the one operation here
 * that does more, as it also has the trust's terms rebuilt.
 */
#include "commands/amendments.hpp"

#include "commands/unreadable_rows.hpp"
#include "services/amendment_service.hpp"
#include "services/terms_service.hpp"
#include "store/amendment_rows.hpp"
#include "store/records.hpp"
#include "support/best_effort.hpp"

namespace vellacorde::commands {

using services::AmendmentService;

Result<std::string> get_amendments(sqlite::Connection &conn, const std::string &trust_id) {
  // The service result passes through naming_trust, with the connection and the trust id, before
  // it is unwrapped; an error leaves the function at this point.
  ASSIGN_OR_RETURN(auto amendments,
                   naming_trust(conn, trust_id, AmendmentService::get_amendments(conn, trust_id)));
  return store::reply_text(amendments);
}

// Returns the service's result as it is, without the naming_trust step that the two list functions
// use.
Result<std::int32_t> get_amendment_count(sqlite::Connection &conn, const std::string &trust_id) {
  return AmendmentService::get_amendment_count(conn, trust_id);
}

Result<Json> create_amendment(sqlite::Connection &conn, const std::string &trust_id,
                              const std::string &name,
                              const std::optional<std::string> &description,
                              const std::optional<std::string> &effective_date) {
  ASSIGN_OR_RETURN(auto amendment, AmendmentService::create_amendment(conn, trust_id, name,
                                                                      description, effective_date));
  // The stored record is returned as a Json value rather than as text, which is why the command
  // table pairs this function with as_json.
  return store::value_form(amendment);
}

Result<std::string> get_amendment_detail(sqlite::Connection &conn,
                                         const std::string &amendment_id) {
  ASSIGN_OR_RETURN(auto detail, AmendmentService::get_amendment_detail(conn, amendment_id));
  // The detail is written out here as compact JSON text, so the command replies with a string and
  // not a Json value.
  return compact(detail);
}

Status update_amendment_status(sqlite::Connection &conn, const std::string &amendment_id,
                               const std::string &status) {
  // The status text is handed on as given; no check of its value is made at this level.
  return AmendmentService::update_amendment_status(conn, amendment_id, status);
}

Status delete_amendment(sqlite::Connection &conn, const std::string &amendment_id) {
  // The stored terms may carry the amendment's included clauses: once it is gone they are
  // rebuilt like after any other change that feeds them. An id that names no amendment
  // deletes nothing and has no trust to regenerate.
  auto amendment = store::read_amendment(conn, amendment_id);
  // The amendment has to be read before this call, because the trust id needed below comes from
  // its row. If the delete fails, the function returns here and the terms are left alone.
  RETURN_IF_ERROR(AmendmentService::delete_amendment(conn, amendment_id));
  // The delete has already succeeded, so the outcome of the rebuild is left to best_effort and
  // does not change the returned status. For example, if regenerating fails for the trust, the
  // caller still gets success and the amendment stays deleted.
  if (amendment)
    support::best_effort(services::check_and_regenerate(conn, amendment->trust_id),
                         "Regenerating the terms");
  return {};
}

Result<Json> add_amendment_clause(sqlite::Connection &conn, const std::string &amendment_id,
                                  const std::optional<std::string> &clause_id,
                                  const std::string &action,
                                  const std::optional<std::string> &original_text,
                                  const std::string &new_text,
                                  std::optional<bool> is_included_in_terms) {
  // An empty is_included_in_terms becomes false, so a clause added without a choice is not
  // included in the terms; an explicit true is passed on as true. The clause id and original text
  // stay optional all the way to the service.
  ASSIGN_OR_RETURN(auto clause, AmendmentService::add_clause(conn, amendment_id, clause_id, action,
                                                             original_text, new_text,
                                                             is_included_in_terms.value_or(false)));
  // Gives the caller the clause in the same value form as a new amendment or signature.
  return store::value_form(clause);
}

Result<Json> add_amendment_signature(sqlite::Connection &conn, const std::string &amendment_id,
                                     const std::string &signer_name, const std::string &signer_type,
                                     const std::string &signed_date,
                                     const std::optional<std::string> &notes) {
  // The signer's name, type and signing date are neighbouring strings, so their order must follow
  // the service's parameters: a swap would compile.
  ASSIGN_OR_RETURN(auto signature,
                   AmendmentService::add_signature(conn, amendment_id, signer_name, signer_type,
                                                   signed_date, notes));
  return store::value_form(signature);
}

Result<std::string> get_amendment_clauses_for_terms(sqlite::Connection &conn,
                                                    const std::string &trust_id) {
  // Like get_amendments, this reads by trust and goes through naming_trust before unwrapping.
  ASSIGN_OR_RETURN(auto entries,
                   naming_trust(conn, trust_id,
                                AmendmentService::get_amendment_clauses_for_trust(conn, trust_id)));
  // The entries are moved into the Json value, so they must not be used after this line.
  return compact(Json(std::move(entries)));
}

Status toggle_amendment_clause_in_terms(sqlite::Connection &conn, const std::string &clause_id,
                                        bool is_included) {
  // Despite the name, nothing is flipped here: the caller states the wanted value, and it is
  // passed on unchanged.
  return AmendmentService::toggle_amendment_clause_inclusion(conn, clause_id, is_included);
}

// Needs only the clause id, and returns the service's status directly without rebuilding any terms
// itself.
Status promote_amendment_clause_to_global(sqlite::Connection &conn, const std::string &clause_id) {
  return AmendmentService::promote_to_global(conn, clause_id);
}

} // namespace vellacorde::commands
