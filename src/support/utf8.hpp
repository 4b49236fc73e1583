#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vellacorde::utf8 {

// Byte offset of the first byte that does not start a valid UTF-8 sequence.
std::optional<std::size_t> first_invalid(std::string_view text);
// "invalid utf-8 sequence of 1 bytes from index 3" / "incomplete utf-8 byte sequence from index 3"
std::string describe_error(std::string_view text, std::size_t offset);

} // namespace vellacorde::utf8
