/*
 * Assembles a trust's terms: the included configuration entries in order, each with its custom or
 * template text, then the amendment blocks. assemble_entries does this for both generators;
 * generate_terms joins the texts as they are, while generate_final_terms_with_values fills each
 * one's placeholders first. check_and_regenerate stores the unfilled form, so record values do not
 * enter the stored terms through it. All steps run on the caller's connection and keep nothing
 * between calls.
 */
#include "services/terms_service.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "services/terms_clause_config.hpp"
#include "store/amendment_rows.hpp"
#include "store/clause_rows.hpp"
#include "store/template_rows.hpp"
#include "store/trust_terms_rows.hpp"
#include "support/json.hpp"
#include "support/log.hpp"
#include "support/time.hpp"

namespace vellacorde::services {
namespace {

constexpr const char *kLogTarget = "vellacorde_lib::services::terms_service";

// Reads one clause's template through the prepared query and picks its text for the state.
Result<std::string> default_terms_with(store::TemplateTermsQuery &query,
                                       const std::string &clause_id,
                                       const std::optional<std::string> &state) {
  ASSIGN_OR_RETURN(auto stored, query.read(clause_id));
  if (state && stored.state_variations) {
    // Variations that cannot be read leave the template's own text.
    auto parsed = support::parse_json_checked(*stored.state_variations);
    // A variation counts only when its key equals the state exactly and its value is a string; an
    // empty string still replaces the default text.
    if (parsed && parsed->is_object()) {
      auto it = parsed->find(*state);
      if (it != parsed->end() && it->is_string())
        return it->get<std::string>();
    }
  }
  return std::move(stored.default_terms);
}

// The entry texts of the terms in their final order: the included configuration entries sorted
// by order, then one block per included amendment clause.
Result<std::vector<std::string>> assemble_entries(sqlite::Connection &conn,
                                                  const std::string &trust_id) {
  // A trust without a state is no error here: the empty optional makes each template give its
  // default text.
  auto state = store::find_trust_state(conn, trust_id);
  ASSIGN_OR_RETURN(auto config, store::read_clause_config(conn, trust_id));
  ASSIGN_OR_RETURN(auto elements, parse_clause_config(config));

  struct Entry {
    std::int32_t order;
    std::string text;
  };
  std::vector<Entry> entries;
  // Prepared at the first entry that needs a template and reused for the rest, so a configuration
  // made up of custom texts alone never touches the templates.
  std::optional<store::TemplateTermsQuery> template_query;
  for (const Json &element : elements) {
    ClauseEntry clause = read_clause_entry(element);
    if (!clause.included)
      continue;
    if (clause.custom_text) {
      entries.push_back({clause.order, std::move(*clause.custom_text)});
      continue;
    }
    if (!template_query) {
      ASSIGN_OR_RETURN(auto prepared, store::TemplateTermsQuery::prepare(conn));
      template_query = std::move(prepared);
    }
    // Unlike an unreadable amendment list, a failed template read ends the whole assembly, so
    // terms are never returned with an included clause silently dropped.
    ASSIGN_OR_RETURN(auto text, default_terms_with(*template_query, clause.clause_id, state));
    entries.push_back({clause.order, std::move(text)});
  }
  // The sort must be stable: entries with equal order keep their place in the configuration.
  // Orders 2, 1, 2 come out as the second entry, then the first, then the third.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry &a, const Entry &b) { return a.order < b.order; });

  std::vector<std::string> texts;
  texts.reserve(entries.size());
  for (auto &entry : entries)
    texts.push_back(std::move(entry.text));
  // Amendment blocks that cannot be read are left out; the configured clauses still stand.
  if (auto amendments = TermsService::get_included_amendment_clauses(conn, trust_id)) {
    // Added after the sort, so amendments follow every configured clause whatever its order
    // number. The new text is appended rather than formatted, and its placeholders are still
    // filled later by the final generator.
    for (auto &[name, new_text] : *amendments)
      texts.push_back(fmt::format("\n--- Amendment: {} ---\n\n", name) + new_text);
  }
  return texts;
}

} // namespace

Result<std::string> TermsService::generate_terms(sqlite::Connection &conn,
                                                 const std::string &trust_id) {
  ASSIGN_OR_RETURN(auto entries, assemble_entries(conn, trust_id));
  std::string out;
  // Each text, the last included, is followed by a blank line; with no entries the result is an
  // empty string, not an error.
  for (const auto &text : entries) {
    out += text;
    out += "\n\n";
  }
  return out;
}

Result<std::string> TermsService::generate_final_terms_with_values(
    sqlite::Connection &conn, const encryption::Session &session, const std::string &trust_id,
    bool reveal, ValueForm form) {
  ASSIGN_OR_RETURN(auto entries, assemble_entries(conn, trust_id));
  ASSIGN_OR_RETURN(auto values, build_entity_data(conn, session, trust_id, reveal, form));
  std::string out;
  for (const auto &text : entries) {
    // Filling runs on one entry at a time, so a placeholder cannot form across the boundary
    // between two clauses.
    out += fill_placeholders(text, values);
    out += "\n\n";
  }
  return out;
}

Result<std::string> TermsService::get_default_terms(sqlite::Connection &conn,
                                                    const std::string &clause_id,
                                                    const std::optional<std::string> &state) {
  ASSIGN_OR_RETURN(auto query, store::TemplateTermsQuery::prepare(conn));
  return default_terms_with(query, clause_id, state);
}

Result<std::vector<std::pair<std::string, std::string>>>
TermsService::get_included_amendment_clauses(sqlite::Connection &conn,
                                             const std::string &trust_id) {
  return store::read_included_amendment_clauses(conn, trust_id);
}

Status check_and_regenerate(sqlite::Connection &conn, const std::string &trust_id) {
  ASSIGN_OR_RETURN(auto flag, store::read_auto_regenerate(conn, trust_id));
  // Any flag other than 1 counts as success with nothing written.
  if (flag != 1)
    return {};
  auto terms = TermsService::generate_terms(conn, trust_id);
  if (!terms) {
    // The stored terms stay; the caller's change stands on its own.
    log::warn(kLogTarget, "Terms regeneration failed for trust {}: {}", trust_id, terms.error());
    return {};
  }
  // A successful generation replaces the stored terms even when it is empty, as when no clause is
  // included and there are no amendments.
  return store::set_trust_terms(conn, trust_id, *terms, timeutil::now_rfc3339());
}

} // namespace vellacorde::services
