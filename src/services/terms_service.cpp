#include "services/terms_service.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "services/terms_clause_config.hpp"
#include "support/json.hpp"
#include "support/log.hpp"
#include "support/time.hpp"

namespace vellacorde::services {
namespace {

constexpr const char *kLogTarget = "vellacorde_lib::services::terms_service";
constexpr const char *kTemplateSql =
    "SELECT default_terms, state_variations FROM templates WHERE id = ?";

// Any failure to read the state counts as no state.
std::optional<std::string> read_state(sqlite::Connection &conn, const std::string &trust_id) {
  auto statement = conn.prepare("SELECT state FROM trusts WHERE id = ?");
  if (!statement)
    return std::nullopt;
  statement->bind(1, trust_id);
  auto state =
      sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.optional_text(0); });
  return state ? *state : std::nullopt;
}

Result<std::string> read_config_text(sqlite::Connection &conn, const std::string &trust_id) {
  auto statement = conn.prepare("SELECT clauses FROM trust_clause_configs WHERE trust_id = ?");
  if (!statement)
    return fail(statement.error());
  statement->bind(1, trust_id);
  return sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.text(0); });
}

// Runs the prepared template query for one clause id.
Result<std::string> default_terms_with(sqlite::Statement &query, const std::string &clause_id,
                                       const std::optional<std::string> &state) {
  query.reset();
  query.bind(1, clause_id);
  auto row = query.step();
  if (!row)
    return fail(row.error());
  if (!*row)
    return fail(sqlite::kNoRows);
  auto default_terms = query.text(0);
  if (!default_terms)
    return fail(default_terms.error());
  auto variations = query.optional_text(1);
  if (!variations)
    return fail(variations.error());
  if (state && *variations) {
    // Variations that cannot be read leave the template's own text.
    auto parsed = support::parse_json_checked(**variations);
    if (parsed && parsed->is_object()) {
      auto it = parsed->find(*state);
      if (it != parsed->end() && it->is_string())
        return it->get<std::string>();
    }
  }
  return std::move(*default_terms);
}

// The entry texts of the terms in their final order: the included configuration entries sorted
// by order, then one block per included amendment clause.
Result<std::vector<std::string>> assemble_entries(sqlite::Connection &conn,
                                                  const std::string &trust_id) {
  auto state = read_state(conn, trust_id);
  auto config = read_config_text(conn, trust_id);
  if (!config)
    return fail(config.error());
  auto elements = parse_clause_config(*config);
  if (!elements)
    return fail(elements.error());

  struct Entry {
    std::int32_t order;
    std::string text;
  };
  std::vector<Entry> entries;
  std::optional<sqlite::Statement> template_query;
  for (const Json &element : *elements) {
    ClauseEntry clause = read_clause_entry(element);
    if (!clause.included)
      continue;
    if (clause.custom_text) {
      entries.push_back({clause.order, std::move(*clause.custom_text)});
      continue;
    }
    if (!template_query) {
      auto prepared = conn.prepare(kTemplateSql);
      if (!prepared)
        return fail(prepared.error());
      template_query = std::move(*prepared);
    }
    auto text = default_terms_with(*template_query, clause.clause_id, state);
    if (!text)
      return fail(text.error());
    entries.push_back({clause.order, std::move(*text)});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry &a, const Entry &b) { return a.order < b.order; });

  std::vector<std::string> texts;
  texts.reserve(entries.size());
  for (auto &entry : entries)
    texts.push_back(std::move(entry.text));
  // Amendment blocks that cannot be read are left out; the configured clauses still stand.
  if (auto amendments = TermsService::get_included_amendment_clauses(conn, trust_id)) {
    for (auto &[name, new_text] : *amendments)
      texts.push_back(fmt::format("\n--- Amendment: {} ---\n\n", name) + new_text);
  }
  return texts;
}

} // namespace

Result<std::string> TermsService::generate_terms(sqlite::Connection &conn,
                                                 const std::string &trust_id) {
  auto entries = assemble_entries(conn, trust_id);
  if (!entries)
    return fail(entries.error());
  std::string out;
  for (const auto &text : *entries) {
    out += text;
    out += "\n\n";
  }
  return out;
}

Result<std::string> TermsService::generate_final_terms_with_values(sqlite::Connection &conn,
                                                                   const std::string &trust_id,
                                                                   bool reveal) {
  auto entries = assemble_entries(conn, trust_id);
  if (!entries)
    return fail(entries.error());
  auto values = build_entity_data(conn, trust_id, reveal);
  if (!values)
    return fail(values.error());
  std::string out;
  for (const auto &text : *entries) {
    out += fill_placeholders(text, *values);
    out += "\n\n";
  }
  return out;
}

Result<std::string> TermsService::get_default_terms(sqlite::Connection &conn,
                                                    const std::string &clause_id,
                                                    const std::optional<std::string> &state) {
  auto query = conn.prepare(kTemplateSql);
  if (!query)
    return fail(query.error());
  return default_terms_with(*query, clause_id, state);
}

Result<std::vector<std::pair<std::string, std::string>>>
TermsService::get_included_amendment_clauses(sqlite::Connection &conn,
                                             const std::string &trust_id) {
  auto statement = conn.prepare("SELECT a.name, c.new_text FROM amendment_clauses c "
                                "JOIN amendments a ON c.amendment_id = a.id "
                                "WHERE a.trust_id = ? AND c.is_included_in_terms = 1 "
                                // Insertion order breaks ties, as the amendment listings do.
                                "ORDER BY a.created_at DESC, a.rowid DESC, c.created_at ASC, "
                                "c.rowid ASC");
  if (!statement)
    return fail(statement.error());
  statement->bind(1, trust_id);
  std::vector<std::pair<std::string, std::string>> clauses;
  while (true) {
    auto row = statement->step();
    if (!row)
      return fail(row.error());
    if (!*row)
      break;
    // A clause that cannot be read as two texts (no new text) drops only itself.
    auto name = statement->text(0);
    auto new_text = statement->text(1);
    if (!name || !new_text)
      continue;
    clauses.emplace_back(std::move(*name), std::move(*new_text));
  }
  return clauses;
}

Status check_and_regenerate(sqlite::Connection &conn, const std::string &trust_id) {
  {
    auto statement = conn.prepare("SELECT COALESCE(auto_regenerate, 1) FROM trusts WHERE id = ?");
    if (!statement)
      return fail(statement.error());
    statement->bind(1, trust_id);
    auto flag = sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.int32(0); });
    if (!flag)
      return fail(flag.error());
    if (*flag != 1)
      return {};
  }
  auto terms = TermsService::generate_terms(conn, trust_id);
  if (!terms) {
    // The stored terms stay; the caller's change stands on its own.
    log::warn(kLogTarget, "Terms regeneration failed for trust {}: {}", trust_id, terms.error());
    return {};
  }
  auto update = conn.prepare("UPDATE trusts SET terms = ?, updated_at = ? WHERE id = ?");
  if (!update)
    return fail(update.error());
  update->bind_all(*terms, timeutil::now_rfc3339(), trust_id);
  auto done = update->run();
  if (!done)
    return fail(done.error());
  return {};
}

} // namespace vellacorde::services
