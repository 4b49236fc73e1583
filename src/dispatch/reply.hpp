#pragma once
// Writing command results as their reply JSON text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json.hpp"
#include "support/result.hpp"

namespace vellacorde::dispatch {

inline std::string reply_null() { return "null"; }
inline std::string reply_text(const std::string &text) { return compact(Json(text)); }
inline std::string reply_optional_text(const std::optional<std::string> &text) {
  return text ? reply_text(*text) : reply_null();
}
inline std::string reply_bool(bool value) { return value ? "true" : "false"; }
inline std::string reply_u32(std::uint32_t value) { return std::to_string(value); }
inline std::string reply_i32(std::int32_t value) { return std::to_string(value); }
inline std::string reply_json(const Json &value) { return compact(value); }
inline std::string reply_json(const OrderedJson &value) { return compact(value); }
inline std::string reply_texts(const std::vector<std::string> &texts) {
  return compact(Json(texts));
}

// Maps a command's Result<T> to Result<reply text> with `write`.
template <class T, class Write> Result<std::string> reply_with(Result<T> &&result, Write &&write) {
  RETURN_IF_ERROR(result);
  return write(std::move(*result));
}
inline Result<std::string> reply_status(Status &&result) {
  RETURN_IF_ERROR(result);
  return reply_null();
}

// Reply writers for values of more than one type: a text, or a record or records in their
// reply form (the records' own reply_text, found where they are declared); JSON of either kind.
inline constexpr auto as_text = [](const auto &value) { return reply_text(value); };
inline constexpr auto as_json = [](const auto &value) { return reply_json(value); };

} // namespace vellacorde::dispatch
