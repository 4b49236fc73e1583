/*
 * Splits a stored clause configuration into JSON elements and reads each one into a ClauseEntry.
 * The document as a whole is read strictly, so text that is not an array is an error, while
 * read_clause_entry has no way to fail and leaves a default wherever a member does not fit. The
 * check before a write tests only the limits, so text that passes it can still fail to parse.
 */
#include "services/terms_clause_config.hpp"

#include <limits>
#include <utility>

namespace vellacorde::services {

Result<std::vector<Json>> parse_clause_config(std::string_view text) {
  ASSIGN_OR_RETURN(auto parsed, support::parse_json_checked(text));
  if (parsed.is_array())
    return std::move(parsed.get_ref<Json::array_t &>());
  try {
    // Not an array: the conversion fails with the JSON library's own message.
    return parsed.get<std::vector<Json>>();
  } catch (const Json::exception &e) {
    return fail(e.what());
  }
}

Status check_clause_config_text(std::string_view text) {
  if (auto checked = support::check_json_limits(text); !checked)
    return fail(checked.error().code, "Invalid clause configuration: " + checked.error().text);
  return {};
}

ClauseEntry read_clause_entry(const Json &element) {
  ClauseEntry entry;
  if (!element.is_object())
    return entry;
  // A missing member gives a null pointer; a JSON null gives a valid one, which the type tests
  // below then turn down.
  auto member = [&](const char *key) -> const Json * {
    auto it = element.find(key);
    return it == element.end() ? nullptr : &*it;
  };
  if (const Json *included = member("is_included"))
    entry.included = included->is_boolean() && included->get<bool>();
  if (const Json *id = member("clause_id"); id && id->is_string())
    entry.clause_id = id->get<std::string>();
  if (const Json *order = member("order")) {
    std::int64_t wide = 0;
    // is_number_integer is also true for unsigned values, so they are kept out here and
    // range-checked below. An order of 4294967297 becomes 1, -1 stays -1, and 2.0 or anything
    // above the signed 64-bit maximum gives 0.
    if (order->is_number_integer() && !order->is_number_unsigned()) {
      wide = order->get<std::int64_t>();
    } else if (order->is_number_unsigned()) {
      auto u = order->get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        wide = static_cast<std::int64_t>(u);
    }
    // Keep the low 32 bits (well defined in C++20: modular conversion).
    entry.order = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
  }
  if (const Json *text = member("custom_text"); text && text->is_string()) {
    auto value = text->get<std::string>();
    if (!value.empty())
      entry.custom_text = std::move(value);
  }
  return entry;
}

} // namespace vellacorde::services
