/*
 * Builds the clause list by walking six categories in a fixed order and, within each, the
 * templates in the order they were read. Templates that left_out rejects for the trust type are
 * skipped, and the rest become entries numbered from 1. The text form is the same list made
 * compact, so the two cannot differ in content.
 */
#include "commands/clause_defaults.hpp"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "store/template_rows.hpp"

namespace vellacorde::commands {
namespace {

// Decides by trust type which of the two opposed statements is dropped: "living" drops the
// irrevocable one, "testamentary" the revocable one, "custom" both. A type not named here drops
// neither.
bool left_out(std::string_view trust_type, std::string_view template_id) {
  constexpr std::string_view revocable = "revocability_statement";
  constexpr std::string_view irrevocable = "irrevocability_statement";
  if (trust_type == "living" || trust_type == "revocable")
    return template_id == irrevocable;
  if (trust_type == "irrevocable" || trust_type == "testamentary" || trust_type == "charitable" ||
      trust_type == "special_needs" || trust_type == "asset_protection")
    return template_id == revocable;
  if (trust_type == "custom")
    return template_id == revocable || template_id == irrevocable;
  return false;
}

Json entry(const std::string &clause_id, const std::string &category, bool included,
           std::int64_t order) {
  return Json{{"category", category},
              {"clause_id", clause_id},
              {"custom_text", nullptr},
              {"is_included", included},
              {"order", order}};
}

} // namespace

Json default_clause_entries(sqlite::Connection &conn, std::string_view trust_type) {
  constexpr std::array<std::string_view, 6> categories = {
      "core", "trustee", "beneficiary", "distribution", "administrative", "special"};
  // Templates that cannot be read give none: the list then holds the single "core_id" entry.
  auto templates =
      store::read_template_categories(conn).value_or(std::vector<store::TemplateCategory>());
  Json entries = Json::array();
  std::int64_t order = 1;
  for (auto category : categories) {
    // The category decides the order first, so a "core" template read last still precedes a
    // "trustee" one read first. A template outside the six categories matches no pass and gets no
    // entry.
    for (const auto &t : templates) {
      if (t.category != category || left_out(trust_type, t.id))
        continue;
      entries.push_back(entry(t.id, t.category, category == "core", order));
      // Counts kept templates only, so a skipped one leaves no gap in the numbers.
      ++order;
    }
  }
  if (entries.empty())
    entries.push_back(entry("core_id", "core", true, 1));
  return entries;
}

std::string default_clause_config_text(sqlite::Connection &conn, std::string_view trust_type) {
  return compact(default_clause_entries(conn, trust_type));
}

} // namespace vellacorde::commands
