/*
 * Reads, sets and clears one member inside a trust's JSON settings text. Both writers load the
 * trust, parse its settings into an object, change that member and write the whole object back,
 * which keeps the other settings. An audit entry follows the write as a best effort, so its
 * failure does not fail the command.
 */
#include "commands/tax_id.hpp"

#include <utility>

#include <fmt/format.h>

#include "commands/records.hpp"
#include "encryption/field_encryption.hpp"
#include "services/audit_service.hpp"
#include "store/trust_rows.hpp"
#include "store/trust_settings_rows.hpp"
#include "support/best_effort.hpp"

namespace vellacorde::commands {
namespace {

// The settings as an object; absent, unparsable or non-object settings start from {}.
// Settings beyond the JSON limits are refused rather than replaced.
Result<Json> settings_object(const Trust &trust) {
  // Settings holding [1] parse but are no object, so they fall through to {} and the caller's
  // write replaces them.
  if (trust.trust_settings) {
    auto parsed = support::parse_json_checked(*trust.trust_settings);
    if (!parsed && support::is_json_limit(parsed.error()))
      return fail(parsed.error().code, fmt::format("Invalid trust settings: {}", parsed.error()));
    if (parsed && parsed->is_object())
      return std::move(*parsed);
  }
  return Json::object();
}

// Overwrites the whole settings text, so callers must pass the full object and not just the
// changed member.
Status store_settings(sqlite::Connection &conn, const std::string &trust_id, const Json &settings) {
  return store::update_trust_settings(conn, trust_id, compact(settings));
}

} // namespace

Result<std::optional<std::string>> get_trust_tax_id(sqlite::Connection &conn,
                                                    const encryption::Session &session,
                                                    const std::string &trust_id) {
  ASSIGN_OR_RETURN(auto trust, store::read_trust(conn, trust_id));
  if (!trust.trust_settings)
    return std::optional<std::string>();
  // Settings that cannot be read hold no tax id.
  auto settings = support::parse_json_checked(*trust.trust_settings);
  // Settings beyond the JSON limits also read as no tax id here, whereas the writers below return
  // an error for them.
  if (!settings || !settings->is_object())
    return std::optional<std::string>();
  auto tax_id = settings->find("tax_id");
  if (tax_id == settings->end() || !tax_id->is_string())
    return std::optional<std::string>();
  return std::optional<std::string>(
      encryption::decrypt_field_with_stored_key(session, tax_id->get_ref<const std::string &>()));
}

Status set_trust_tax_id(sqlite::Connection &conn, const encryption::Session &session,
                        const std::string &trust_id, const std::string &tax_id) {
  ASSIGN_OR_RETURN(auto trust, store::read_trust(conn, trust_id));
  // Must stay ahead of the encryption: a refusal returns here, before value_or can fall back to
  // the text as typed.
  RETURN_IF_ERROR(
      encryption::ensure_protected_write_allowed(conn, session, "trust_tax_id", Json(tax_id)));
  auto stored = encryption::encrypt_with_stored_key(session, tax_id).value_or(tax_id);
  ASSIGN_OR_RETURN(auto settings, settings_object(trust));
  settings["tax_id"] = stored;
  RETURN_IF_ERROR(store_settings(conn, trust_id, settings));
  support::best_effort(
      services::AuditService::log(conn, trust_id, "update", "trust", trust_id, "Updated tax ID"),
      "Writing the audit record");
  return {};
}

Status clear_trust_tax_id(sqlite::Connection &conn, const std::string &trust_id) {
  ASSIGN_OR_RETURN(auto trust, store::read_trust(conn, trust_id));
  ASSIGN_OR_RETURN(auto settings, settings_object(trust));
  // Erasing a missing member does nothing, yet the write and the audit entry still follow; a trust
  // without settings ends up with an empty object.
  settings.erase("tax_id");
  RETURN_IF_ERROR(store_settings(conn, trust_id, settings));
  support::best_effort(
      services::AuditService::log(conn, trust_id, "update", "trust", trust_id, "Cleared tax ID"),
      "Writing the audit record");
  return {};
}

} // namespace vellacorde::commands
