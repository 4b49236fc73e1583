#pragma once
// Every operation answers a value or an error text; the texts are what the user sees.
// A Result may not be dropped unread: a step whose failure must not stop its caller goes
// through support::best_effort (support/best_effort.hpp), which logs the error.
#include <string>
#include <utility>

#include <tl/expected.hpp>

namespace vellacorde {

template <class T> class [[nodiscard]] Result : public tl::expected<T, std::string> {
  using Base = tl::expected<T, std::string>;

public:
  using Base::Base;
  // The monadic helpers (map, and_then, ...) answer the plain expected type.
  Result(const Base &other) : Base(other) {}
  Result(Base &&other) : Base(std::move(other)) {}
};

using Status = Result<void>;

inline tl::unexpected<std::string> fail(std::string text) {
  return tl::unexpected<std::string>(std::move(text));
}

} // namespace vellacorde
