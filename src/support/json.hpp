#pragma once
// Two JSON flavours: `Json` keeps object keys sorted (objects a command assembles),
// `OrderedJson` keeps insertion order (records in their declared field order).
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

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

namespace vellacorde::support {

// Copying, comparing and writing a JSON value recurse once per level of nesting, so a value
// nested deep enough would overflow the stack. Every JSON text the app reads is parsed here,
// and every value built from outside input is checked, against this one limit.
inline constexpr int kMaxJsonDepth = 512;
// The refusal of anything deeper; callers put their own context in front.
inline constexpr std::string_view kJsonTooDeep = "nested deeper than 512 levels";
// The start of the refusal of a number beyond the range of a double (such as 1e400), which
// goes on with ": " and the number as written (its first 40 characters).
inline constexpr std::string_view kJsonNumberOutOfRange = "number out of range";

// Parses `text` as exactly one JSON text (a leading UTF-8 byte order mark is skipped). Fails
// with the parser's message, with kJsonTooDeep or kJsonNumberOutOfRange and the number (both
// coded json_limit), or for a NUL byte anywhere (which the parser would otherwise take for the
// end of the text, silently dropping what follows). Never throws for any input.
Result<Json> parse_json_checked(std::string_view text);

// Whether `error`, a refusal of parse_json_checked, is one of its limits (nesting depth, number
// range) rather than the text not being JSON. Text that is not JSON may be stored and is
// refused only when it is read; text beyond a limit is refused wherever it would be stored,
// since it could never be read back (a backup holding it would not import).
bool is_json_limit(const Error &error);

// The check every writer of a stored JSON text makes: fails with the reader's refusal when the
// text goes beyond one of the limits; any other text passes, JSON or not.
Status check_json_limits(std::string_view text);

// Whether `value` has at most kMaxJsonDepth levels of arrays and objects. Walks the value
// without recursing, so it is safe on a value of any depth.
bool within_json_depth(const Json &value);

} // namespace vellacorde::support
