/*
 * Finds and replaces {{name}} placeholders, and offers two small Unicode text helpers.
 * replace_placeholders walks the text once and asks a lookup for each name; fill_placeholders
 * supplies a lookup over a value map that always answers, so no well-formed placeholder is left
 * standing.
 */
#include "services/terms_text.hpp"

#include <re2/re2.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace vellacorde::services {
namespace {

// Word characters: letters, marks, decimal digits and connector punctuation.
const re2::RE2 &placeholder_pattern() {
  // Compiled once, on first use. The braces must touch the name: {{ name }} with spaces is not a
  // placeholder and stays as text.
  static const re2::RE2 pattern(R"(\{\{([\p{L}\p{M}\p{Nd}\p{Pc}]+)\}\})");
  return pattern;
}

const re2::RE2 &digit_run_pattern() {
  static const re2::RE2 pattern(R"(\p{Nd}+)");
  return pattern;
}

} // namespace

std::string replace_placeholders(std::string_view text, const PlaceholderLookup &lookup) {
  const re2::RE2 &pattern = placeholder_pattern();
  std::string out;
  out.reserve(text.size());
  re2::StringPiece input(text.data(), text.size());
  re2::StringPiece groups[2];
  std::size_t pos = 0;
  while (pos < text.size() &&
         pattern.Match(input, pos, text.size(), re2::RE2::UNANCHORED, groups, 2)) {
    // The match points into the text's own buffer, so subtracting pointers gives byte offsets. In
    // "Dear {{a}}!" start is 5 and end is 10.
    auto start = static_cast<std::size_t>(groups[0].data() - text.data());
    auto end = start + groups[0].size();
    std::string_view name(groups[1].data(), groups[1].size());
    out.append(text.substr(pos, start - pos));
    if (auto value = lookup(name))
      out.append(*value);
    else
      out.append(text.substr(start, end - start));
    // The search resumes after the placeholder in the source text, so an inserted value that
    // itself contains {{name}} is not expanded.
    pos = end;
  }
  out.append(text.substr(pos));
  return out;
}

std::string fill_placeholders(std::string_view text, const ValueMap &values) {
  return replace_placeholders(text, [&](std::string_view name) -> std::optional<std::string_view> {
    auto it = values.find(std::string(name));
    if (it == values.end())
      return kBlankValue;
    return std::string_view(it->second);
  });
}

// "Lot 12-7" gives "12". Digits of other scripts match too, so callers cannot assume ASCII.
std::optional<std::string> first_digit_run(std::string_view text) {
  re2::StringPiece input(text.data(), text.size());
  re2::StringPiece match;
  if (!digit_run_pattern().Match(input, 0, text.size(), re2::RE2::UNANCHORED, &match, 1))
    return std::nullopt;
  return std::string(match.data(), match.size());
}

std::string to_lower(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result independent of the system language; under Turkish rules "I"
  // would not become "i".
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

} // namespace vellacorde::services
