#include "support/utf8.hpp"

#include <unicode/utf8.h>

#include <cstdint>

#include <fmt/format.h>

namespace vellacorde::utf8 {
namespace {

// Length of the valid sequence at `i` (0 when invalid), and whether it ran off the end.
std::size_t sequence_length(std::string_view s, std::size_t i, bool &truncated) {
  truncated = false;
  auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t lead = byte(i);
  if (U8_IS_SINGLE(lead))
    return 1;
  if (!U8_IS_LEAD(lead))
    return 0;
  const std::size_t need = 1 + U8_COUNT_TRAIL_BYTES(lead);
  for (std::size_t k = 1; k < need; ++k) {
    if (i + k >= s.size()) {
      truncated = true;
      return 0;
    }
    // The lead narrows its first trail byte: no overlong forms, surrogates or values past
    // U+10FFFF.
    const std::uint8_t c = byte(i + k);
    const bool valid = k > 1 || need == 2 ? U8_IS_TRAIL(c)
                       : need == 3        ? U8_IS_VALID_LEAD3_AND_T1(lead, c)
                                          : U8_IS_VALID_LEAD4_AND_T1(lead, c);
    if (!valid)
      return 0;
  }
  return need;
}

} // namespace

std::optional<std::size_t> first_invalid(std::string_view text) {
  std::size_t i = 0;
  bool truncated = false;
  while (i < text.size()) {
    std::size_t n = sequence_length(text, i, truncated);
    if (n == 0)
      return i;
    i += n;
  }
  return std::nullopt;
}

std::string describe_error(std::string_view text, std::size_t offset) {
  bool truncated = false;
  sequence_length(text, offset, truncated);
  if (truncated)
    return fmt::format("incomplete utf-8 byte sequence from index {}", offset);
  return fmt::format("invalid utf-8 sequence of 1 bytes from index {}", offset);
}

} // namespace vellacorde::utf8
