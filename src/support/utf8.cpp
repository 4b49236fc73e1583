#include "support/utf8.hpp"

#include <fmt/format.h>

namespace vellacorde::utf8 {
namespace {

// Length of the valid sequence at `i` (0 when invalid), and whether it ran off the end.
std::size_t sequence_length(std::string_view s, std::size_t i, bool &truncated) {
  truncated = false;
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80)
    return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0)
      lo = 0xA0;
    if (lead == 0xED)
      hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0)
      lo = 0x90;
    if (lead == 0xF4)
      hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < need; ++k) {
    if (i + k >= s.size()) {
      truncated = true;
      return 0;
    }
    unsigned char c = byte(i + k);
    unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    if (c < min || c > max)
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
