/*
 * Converts bytes to lower-case hex and back, two digits a byte. Decoding also takes upper-case
 * digits, so encoding the result again may not give the same text.
 */
#include "support/hex.hpp"

namespace vellacorde::hex {
namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

} // namespace

std::string encode(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // A negative char would give a negative index after the shift, so the byte is made unsigned
    // first.
    auto b = static_cast<unsigned char>(c);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

std::optional<std::string> decode(std::string_view text) {
  if (text.size() % 2 != 0)
    return std::nullopt;
  std::string out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = digit_value(text[i]);
    int low = digit_value(text[i + 1]);
    if (high < 0 || low < 0)
      return std::nullopt;
    // "4a" gives 4 * 16 + 10 = 74.
    out.push_back(static_cast<char>(high * 16 + low));
  }
  return out;
}

} // namespace vellacorde::hex
