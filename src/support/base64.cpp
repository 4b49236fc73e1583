/*
 * Converts between bytes and Base64 text, three bytes to four characters. Decoding goes through
 * decoded_size, which has check judge the whole text first, so the loop in decode can look
 * characters up without testing them again.
 */
#include "support/base64.hpp"

#include <array>
#include <cstdint>

namespace vellacorde::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

// Inverts the alphabet at compile time: 'A' maps to 0 and '/' to 63. Real values stop at 63, so
// kInvalid cannot be mistaken for one.
constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> table{};
  for (auto &entry : table)
    entry = kInvalid;
  for (std::uint8_t i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}
constexpr auto kTable = make_table();

std::uint8_t value_of(char c) { return kTable[static_cast<unsigned char>(c)]; }

// Checks the whole text; on success gives the number of "=" at the end.
std::optional<std::size_t> check(std::string_view text) {
  if (text.size() % 4 != 0)
    return std::nullopt;
  if (text.empty())
    return 0;
  std::size_t padding = 0;
  // The text holds at least four characters here, so the one before the last exists.
  if (text.back() == '=')
    padding = text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t data_chars = text.size() - padding;
  // "=" is not in the alphabet, so one left among the data characters fails here: "A===" counts
  // two as padding and is refused for the remaining one.
  for (std::size_t i = 0; i < data_chars; ++i) {
    if (value_of(text[i]) == kInvalid)
      return std::nullopt;
  }
  // The bits of the last data character that fall beyond the last byte must be zero.
  if (padding == 1 && (value_of(text[data_chars - 1]) & 0x03) != 0)
    return std::nullopt;
  // With two "=" the last data character gives only its top two bits to the byte. "QQ==" passes,
  // as Q is 16 and its low four bits are zero; "QR==" fails, as R is 17.
  if (padding == 2 && (value_of(text[data_chars - 1]) & 0x0F) != 0)
    return std::nullopt;
  return padding;
}

} // namespace

std::string encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  auto at = [&](std::size_t k) {
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended over their
    // neighbours in n.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k]));
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t n = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(kAlphabet[(n >> 6) & 63]);
    out.push_back(kAlphabet[n & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    std::uint32_t n = at(i) << 16;
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.append("==");
  } else if (rest == 2) {
    std::uint32_t n = (at(i) << 16) | (at(i + 1) << 8);
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(kAlphabet[(n >> 6) & 63]);
    out.push_back('=');
  }
  return out;
}

std::optional<std::size_t> decoded_size(std::string_view text) {
  auto padding = check(text);
  if (!padding)
    return std::nullopt;
  // "QUI=" has 4 characters and one "=", so 4 / 4 * 3 - 1 = 2 bytes.
  return text.size() / 4 * 3 - *padding;
}

std::optional<std::string> decode(std::string_view text) {
  auto size = decoded_size(text);
  if (!size)
    return std::nullopt;
  std::string out;
  out.reserve(*size);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=')
      break;
    // At most 12 bits are pending at a time; older ones are shifted out of the top of the unsigned
    // buffer and no longer matter.
    buffer = (buffer << 6) | value_of(c);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

} // namespace vellacorde::base64
