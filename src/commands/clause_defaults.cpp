#include "commands/clause_defaults.hpp"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace vellacorde::commands {
namespace {

struct TemplateRef {
  std::string id;
  std::string category;
};

// Templates in statement order (category, then id). A statement that cannot start gives no
// templates, a row without a text id or category is skipped, and a failing step ends the list.
std::vector<TemplateRef> read_templates(sqlite::Connection &conn) {
  std::vector<TemplateRef> out;
  auto query = conn.prepare(
      "SELECT id, category, COALESCE(trust_type, 'all') FROM templates ORDER BY category, id");
  if (!query)
    return out;
  while (true) {
    auto row = query->step();
    if (!row || !*row)
      break;
    auto id = query->text(0);
    auto category = query->text(1);
    if (!id || !category)
      continue;
    out.push_back({std::move(*id), std::move(*category)});
  }
  return out;
}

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
  auto templates = read_templates(conn);
  Json entries = Json::array();
  std::int64_t order = 1;
  for (auto category : categories) {
    for (const auto &t : templates) {
      if (t.category != category || left_out(trust_type, t.id))
        continue;
      entries.push_back(entry(t.id, t.category, category == "core", order));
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
