#pragma once
// Every operation answers a value or an error text; the texts are what the user sees.
#include <string>
#include <utility>

#include <tl/expected.hpp>

namespace vellacorde {

template <class T> using Result = tl::expected<T, std::string>;
using Status = Result<void>;

inline tl::unexpected<std::string> fail(std::string text) {
  return tl::unexpected<std::string>(std::move(text));
}

} // namespace vellacorde
