#include "commands/amendments.hpp"

#include "services/amendment_service.hpp"
#include "store/records.hpp"

namespace vellacorde::commands {

using services::AmendmentService;

Result<std::string> get_amendments(db::Database &db, const std::string &trust_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto amendments = AmendmentService::get_amendments(lock->conn(), trust_id);
  if (!amendments)
    return fail(amendments.error());
  return store::reply_text(*amendments);
}

Result<std::int32_t> get_amendment_count(db::Database &db, const std::string &trust_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  return AmendmentService::get_amendment_count(lock->conn(), trust_id);
}

Result<Json> create_amendment(db::Database &db, const std::string &trust_id,
                              const std::string &name,
                              const std::optional<std::string> &description,
                              const std::optional<std::string> &effective_date) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto amendment =
      AmendmentService::create_amendment(lock->conn(), trust_id, name, description, effective_date);
  if (!amendment)
    return fail(amendment.error());
  return store::value_form(*amendment);
}

Result<std::string> get_amendment_detail(db::Database &db, const std::string &amendment_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto detail = AmendmentService::get_amendment_detail(lock->conn(), amendment_id);
  if (!detail)
    return fail(detail.error());
  return compact(*detail);
}

Status update_amendment_status(db::Database &db, const std::string &amendment_id,
                               const std::string &status) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  return AmendmentService::update_amendment_status(lock->conn(), amendment_id, status);
}

Status delete_amendment(db::Database &db, const std::string &amendment_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  return AmendmentService::delete_amendment(lock->conn(), amendment_id);
}

Result<Json> add_amendment_clause(db::Database &db, const std::string &amendment_id,
                                  const std::optional<std::string> &clause_id,
                                  const std::string &action,
                                  const std::optional<std::string> &original_text,
                                  const std::string &new_text,
                                  std::optional<bool> is_included_in_terms) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto clause =
      AmendmentService::add_clause(lock->conn(), amendment_id, clause_id, action, original_text,
                                   new_text, is_included_in_terms.value_or(false));
  if (!clause)
    return fail(clause.error());
  return store::value_form(*clause);
}

Result<Json> add_amendment_signature(db::Database &db, const std::string &amendment_id,
                                     const std::string &signer_name, const std::string &signer_type,
                                     const std::string &signed_date,
                                     const std::optional<std::string> &notes) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto signature = AmendmentService::add_signature(lock->conn(), amendment_id, signer_name,
                                                   signer_type, signed_date, notes);
  if (!signature)
    return fail(signature.error());
  return store::value_form(*signature);
}

Result<std::string> get_amendment_clauses_for_terms(db::Database &db, const std::string &trust_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto entries = AmendmentService::get_amendment_clauses_for_trust(lock->conn(), trust_id);
  if (!entries)
    return fail(entries.error());
  return compact(Json(std::move(*entries)));
}

Status toggle_amendment_clause_in_terms(db::Database &db, const std::string &clause_id,
                                        bool is_included) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  return AmendmentService::toggle_amendment_clause_inclusion(lock->conn(), clause_id, is_included);
}

Status promote_amendment_clause_to_global(db::Database &db, const std::string &clause_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  return AmendmentService::promote_to_global(lock->conn(), clause_id);
}

} // namespace vellacorde::commands
