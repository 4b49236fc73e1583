#pragma once
// Two JSON flavours: `Json` keeps object keys sorted (objects a command assembles),
// `OrderedJson` keeps insertion order (records in their declared field order).
#include <string>

#include <nlohmann/json.hpp>

namespace vellacorde {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Compact text. Invalid UTF-8 never reaches here from our own readers, but a
// dump must not throw out of a command, so any stray byte becomes U+FFFD.
inline std::string compact(const Json &value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}
inline std::string compact(const OrderedJson &value) {
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}
inline std::string indented(const Json &value, int indent = 2) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

} // namespace vellacorde
