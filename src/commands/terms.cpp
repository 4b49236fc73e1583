#include "commands/terms.hpp"

#include "services/terms_service.hpp"
#include "services/terms_transfer.hpp"
#include "support/time.hpp"

namespace vellacorde::commands {

using services::TermsService;

Result<std::string> generate_terms_command(db::Database &db, const std::string &trust_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  return TermsService::generate_terms(lock->conn(), trust_id);
}

Result<std::string> generate_terms_preview_command(db::Database &db, const std::string &trust_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  // The preview only reads: inside one read transaction its many small queries share one file
  // lock instead of taking and dropping it for each, and all see the same records. It ends by
  // rolling back, which undoes nothing.
  auto reading = sqlite::Transaction::begin(lock->conn());
  if (!reading)
    return fail(reading.error());
  return TermsService::generate_final_terms_with_values(lock->conn(), trust_id, false);
}

Result<std::string> generate_transfer_wording(db::Database &db, const std::string &trust_id,
                                              const std::string &asset_type) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  return services::transfer_wording(lock->conn(), trust_id, asset_type);
}

namespace {

// Sets one column of the trust and stamps updated_at (taken before the lock).
template <class Value>
Status update_trust_column(db::Database &db, const char *sql, const Value &value,
                           const std::string &trust_id) {
  std::string now = timeutil::now_rfc3339();
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto statement = lock->conn().prepare(sql);
  if (!statement)
    return fail(statement.error());
  statement->bind_all(value, now, trust_id);
  auto done = statement->run();
  if (!done)
    return fail(done.error());
  return {};
}

} // namespace

Status update_trust_terms(db::Database &db, const std::string &trust_id, const std::string &terms) {
  return update_trust_column(db, "UPDATE trusts SET terms = ?1, updated_at = ?2 WHERE id = ?3",
                             terms, trust_id);
}

Status update_trust_terms_notarized(db::Database &db, const std::string &trust_id, bool notarized) {
  return update_trust_column(
      db, "UPDATE trusts SET terms_notarized = ?1, updated_at = ?2 WHERE id = ?3",
      std::int64_t{notarized ? 1 : 0}, trust_id);
}

} // namespace vellacorde::commands
