#pragma once
// A step whose failure must not undo or fail the operation around it (an audit record, a
// terms regeneration, a stored marker, a cleanup): its error is logged as a warning, naming
// the step, and the caller goes on.
#include <string_view>

#include "support/log.hpp"
#include "support/result.hpp"

namespace vellacorde::support {

inline constexpr const char *kBestEffortTarget = "vellacorde_lib";

template <class T> void best_effort(const Result<T> &result, std::string_view what) {
  if (!result)
    log::warn(kBestEffortTarget, "{} failed: {}", what, result.error());
}

} // namespace vellacorde::support
