#pragma once
// Text operations of the terms engine: placeholder filling, digit runs and lower-casing.
// Word and digit classes are Unicode (RE2's own \w and \d are ASCII only).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vellacorde::services {

// Placeholder name (without braces) to its value.
using ValueMap = std::unordered_map<std::string, std::string>;

// What a placeholder without a value turns into in the final terms: 21 underscores.
inline constexpr std::string_view kBlankValue = "_____________________";

// The replacement for one placeholder name, or nullopt to leave "{{name}}" as written.
using PlaceholderLookup = std::function<std::optional<std::string_view>(std::string_view name)>;

// Replaces every "{{name}}" (name: one or more Unicode word characters) in one left-to-right
// pass. Inserted text is never scanned again, so a value that itself looks like a placeholder
// (or holds "$1") appears exactly as typed.
std::string replace_placeholders(std::string_view text, const PlaceholderLookup &lookup);

// The final-terms fill: a name in `values` gets its value, any other name the blank value.
std::string fill_placeholders(std::string_view text, const ValueMap &values);

// The first maximal run of Unicode decimal digits, unchanged.
std::optional<std::string> first_digit_run(std::string_view text);

// Full Unicode lower-casing (locale-independent).
std::string to_lower(std::string_view text);

} // namespace vellacorde::services
