/*
 * Creates, changes, reads and deletes trusts through the store's row functions. The two check
 * functions test texts without touching the database and belong before create_trust and
 * update_trust, which do not repeat the test. Creating and updating treat the audit record as a
 * side task whose failure leaves the trust's own write in place, while deleting runs in one
 * transaction.
 */
#include "commands/trusts.hpp"

#include <fmt/format.h>

#include <string_view>

#include "commands/clause_defaults.hpp"
#include "db/storable.hpp"
#include "services/audit_service.hpp"
#include "store/trust_rows.hpp"
#include "support/best_effort.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

namespace vellacorde::commands {
namespace {

constexpr const char *kNewTrustSettings = R"({"auto_regenerate":true})";

// The trust's texts as its reader takes them back; nothing is written when one is refused.
Status check_texts(std::initializer_list<std::pair<std::string_view, const std::string *>> texts) {
  // The first refused text ends the check, so the order of the list decides which refusal the
  // caller sees.
  for (const auto &[field, text] : texts) {
    // A null pointer stands for an optional that was not given; an empty string is still checked.
    if (text == nullptr)
      continue;
    RETURN_IF_ERROR(db::check_storable(field, db::ReadAs::text, db::StoredValue(*text)));
  }
  return {};
}

// The result points into the caller's optional instead of copying it, so it must not outlive that
// optional.
const std::string *present(const std::optional<std::string> &text) {
  return text ? &*text : nullptr;
}

} // namespace

Result<std::vector<Trust>> get_trusts(sqlite::Connection &conn) {
  return store::read_all_trusts(conn);
}

Result<Trust> get_trust(sqlite::Connection &conn, const std::string &id) {
  return store::read_trust(conn, id);
}

Status check_new_trust(const std::string &name, const std::string &trust_type,
                       const std::optional<std::string> &state,
                       const std::optional<std::string> &effective_date) {
  return check_texts({{"name", &name},
                      {"type", &trust_type},
                      {"state", present(state)},
                      {"effective_date", present(effective_date)}});
}

Status check_trust_changes(const TrustChanges &changes) {
  return check_texts({{"name", present(changes.name)},
                      {"type", present(changes.trust_type)},
                      {"state", present(changes.state)},
                      {"effective_date", present(changes.effective_date)}});
}

Result<Trust> create_trust(sqlite::Connection &conn, const std::string &name,
                           const std::string &trust_type, const std::optional<std::string> &state,
                           const std::optional<std::string> &effective_date) {
  // One timestamp serves both fields, so a new trust starts with created_at equal to updated_at.
  auto now = timeutil::now_rfc3339();
  Trust trust;
  trust.id = new_uuid_v4();
  trust.name = name;
  trust.type = trust_type;
  trust.state = state;
  trust.created_at = now;
  trust.updated_at = now;
  // The single date given fills both fields. update_trust changes effective_date alone, so the two
  // can differ later.
  trust.established_date = effective_date;
  trust.effective_date = effective_date;
  trust.is_draft = true;
  trust.is_encrypted = false;
  trust.trust_settings = kNewTrustSettings;
  trust.terms_notarized = false;
  // The trust's row goes in first, and a failure here returns before the clause configuration or
  // the audit record is attempted for an id that has no row.
  RETURN_IF_ERROR(store::insert_trust(conn, trust));

  // The trust stands without its clause configuration if storing it fails.
  support::best_effort(
      store::insert_clause_config(conn, trust.id, default_clause_config_text(conn, trust.type)),
      "Storing the default clause configuration");
  support::best_effort(services::AuditService::log(conn, trust.id, "create", "trust", trust.id,
                                                   fmt::format("Created trust: {}", trust.name)),
                       "Writing the audit record");
  return trust;
}

Result<Trust> update_trust(sqlite::Connection &conn, const std::string &id,
                           const TrustChanges &changes) {
  auto now = timeutil::now_rfc3339();
  using store::TrustField;
  std::vector<std::pair<TrustField, store::Value>> sets;
  // Only fields that were given are collected, and an empty string counts as given. A name of "A"
  // with is_draft false yields two entries: name with "A" and is_draft with 0.
  if (changes.name)
    sets.emplace_back(TrustField::name, *changes.name);
  if (changes.trust_type)
    sets.emplace_back(TrustField::type, *changes.trust_type);
  if (changes.state)
    sets.emplace_back(TrustField::state, *changes.state);
  if (changes.effective_date)
    sets.emplace_back(TrustField::effective_date, *changes.effective_date);
  // This tests whether a value was given, not the value itself, so false is stored as 0 and not
  // skipped.
  if (changes.is_draft)
    sets.emplace_back(TrustField::is_draft, std::int64_t{*changes.is_draft ? 1 : 0});
  // Each change commits on its own; the first failure ends the command with earlier ones kept.
  for (const auto &[field, value] : sets) {
    RETURN_IF_ERROR(store::update_trust_field(conn, id, field, value, now));
  }
  // Reached only when every collected change was written, so an update that stops halfway leaves
  // no audit record from here.
  support::best_effort(services::AuditService::log(conn, id, "update", "trust", id,
                                                   fmt::format("Updated trust: {}", id)),
                       "Writing the audit record");
  // Reading the row back gives the caller the stored state, including the fields this update left
  // alone.
  return store::read_trust(conn, id);
}

Status delete_trust(sqlite::Connection &conn, const std::string &id) {
  ASSIGN_OR_RETURN(auto transaction, sqlite::Transaction::begin(conn));
  // On failure the open transaction goes to rolled_back with the error, so the commit below is
  // reached only after the deletions succeeded.
  if (auto ok = store::delete_trust_rows(conn, id); !ok)
    return fail(rolled_back(conn, transaction, ok.error()));
  // A failed COMMIT is rolled back inside commit(), so no transaction is left open.
  return transaction.commit();
}

} // namespace vellacorde::commands
