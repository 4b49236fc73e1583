#pragma once
// Hexadecimal text: lower-case on output; on input an even number of digits of either case.
#include <optional>
#include <string>
#include <string_view>

namespace vellacorde::hex {

std::string encode(std::string_view bytes);
std::optional<std::string> decode(std::string_view text);

} // namespace vellacorde::hex
