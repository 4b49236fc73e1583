#pragma once
// The characters of one printed line as the font code sees them: decoded, classed (emoji,
// characters that cling to the one before) and cut into runs of one direction in visual
// order by ICU's bidi algorithm.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellacorde::services::pdf_fonts {

inline constexpr char32_t kReplacement = 0xFFFD;

// The UTF-8 text as characters; an ill-formed sequence becomes U+FFFD.
std::u32string decode(std::string_view utf8);

// A character shown as an emoji: one that is by default, or one asked to be by the
// variation selector after it.
bool shown_as_emoji(char32_t c, char32_t next);

// Characters that belong with the one before them (combining marks, joiners, variation
// selectors, emoji modifiers and tags): they take its font, so shaping can attach them.
bool clings(char32_t c);

// A run of one direction, [start, end) in characters.
struct Run {
  std::size_t start = 0;
  std::size_t end = 0;
  bool rtl = false;
};

// The line's runs in visual order; the paragraph direction is left to right.
std::vector<Run> visual_runs(const std::u32string &text);

} // namespace vellacorde::services::pdf_fonts
