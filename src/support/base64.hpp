#pragma once
// Standard Base64 (A-Z a-z 0-9 + /) with "=" padding. The decoder is strict: the length must
// be a multiple of four, padding canonical and the unused low bits of the last character zero,
// so every byte string has exactly one text that decodes to it.
#include <optional>
#include <string>
#include <string_view>

namespace vellacorde::base64 {

std::string encode(std::string_view bytes);
std::optional<std::string> decode(std::string_view text);
// The decoded length without decoding, or nullopt when `text` does not decode.
std::optional<std::size_t> decoded_size(std::string_view text);

} // namespace vellacorde::base64
