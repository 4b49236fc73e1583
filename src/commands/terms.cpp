#include "commands/terms.hpp"

#include "commands/unreadable_rows.hpp"
#include "services/terms_service.hpp"
#include "services/terms_transfer.hpp"
#include "store/trust_terms_rows.hpp"
#include "support/time.hpp"

namespace vellacorde::commands {

using services::TermsService;

Result<std::string> generate_terms_command(sqlite::Connection &conn, const std::string &trust_id) {
  return TermsService::generate_terms(conn, trust_id);
}

Result<std::string> generate_terms_preview_command(sqlite::Connection &conn,
                                                   const encryption::Session &session,
                                                   const std::string &trust_id) {
  // The preview only reads: inside one read transaction its many small queries share one file
  // lock instead of taking and dropping it for each, and all see the same records. It ends by
  // rolling back, which undoes nothing.
  auto reading = sqlite::Transaction::begin(conn);
  RETURN_IF_ERROR(reading);
  return naming_trust(
      conn, trust_id,
      TermsService::generate_final_terms_with_values(conn, session, trust_id, false));
}

Result<std::string> generate_transfer_wording(sqlite::Connection &conn,
                                              const encryption::Session &session,
                                              const std::string &trust_id,
                                              const std::string &asset_type) {
  return services::transfer_wording(conn, session, trust_id, asset_type);
}

Status update_trust_terms(sqlite::Connection &conn, const std::string &trust_id,
                          const std::string &terms) {
  std::string now = timeutil::now_rfc3339();
  return store::set_trust_terms(conn, trust_id, terms, now);
}

Status update_trust_terms_notarized(sqlite::Connection &conn, const std::string &trust_id,
                                    bool notarized) {
  std::string now = timeutil::now_rfc3339();
  return store::set_terms_notarized(conn, trust_id, notarized, now);
}

} // namespace vellacorde::commands
