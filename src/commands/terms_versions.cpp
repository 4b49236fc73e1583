/*
 * Reads the stored versions of a trust's terms and writes one of them back into the trust. Listing
 * and detail turn what AmendmentService returns into reply text, while a revert loads the version,
 * checks which trust it belongs to and only then writes. The first step that fails ends the
 * command with its error.
 */
#include "commands/terms_versions.hpp"

#include "services/amendment_service.hpp"
#include "store/records.hpp"
#include "store/trust_terms_rows.hpp"
#include "support/time.hpp"

namespace vellacorde::commands {

using services::AmendmentService;

Result<std::string> get_terms_versions(sqlite::Connection &conn, const std::string &trust_id) {
  ASSIGN_OR_RETURN(auto versions, AmendmentService::get_versions(conn, trust_id));
  return store::reply_text(versions);
}

Result<std::string> get_version_detail(sqlite::Connection &conn, const std::string &version_id) {
  ASSIGN_OR_RETURN(auto version, AmendmentService::get_version(conn, version_id));
  return store::reply_text(version);
}

Result<std::string> revert_to_version(sqlite::Connection &conn, const std::string &trust_id,
                                      const std::string &version_id) {
  ASSIGN_OR_RETURN(auto version, AmendmentService::get_version(conn, version_id));
  // Another trust's version must never overwrite this trust's terms.
  if (version.trust_id != trust_id)
    return fail(ErrorCode::not_found, sqlite::kNoRows);
  RETURN_IF_ERROR(
      store::set_trust_terms(conn, trust_id, version.terms_text, timeutil::now_rfc3339()));
  // The write is done with the text by now, so it can be moved out; returning a member of a local
  // would otherwise copy it.
  return std::move(version.terms_text);
}

} // namespace vellacorde::commands
