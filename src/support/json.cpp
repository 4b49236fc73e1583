#include "support/json.hpp"

#include <utility>
#include <vector>

#include <fmt/format.h>

namespace vellacorde::support {
namespace {

struct TooDeep {};

} // namespace

Result<Json> parse_json_checked(std::string_view text) {
  if (auto nul = text.find('\0'); nul != std::string_view::npos)
    return fail(fmt::format("unexpected NUL byte at offset {}", nul));
  try {
    // The callback sees each container start at the depth of its parent: the outermost at 0.
    return Json::parse(text, [](int depth, Json::parse_event_t event, Json &) {
      if (depth >= kMaxJsonDepth &&
          (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start))
        throw TooDeep{};
      return true;
    });
  } catch (const Json::parse_error &error) {
    return fail(error.what());
  } catch (const TooDeep &) {
    return fail(std::string(kJsonTooDeep));
  }
}

bool within_json_depth(const Json &value) {
  if (!value.is_structured())
    return true;
  std::vector<std::pair<const Json *, int>> pending{{&value, 1}};
  while (!pending.empty()) {
    auto [current, depth] = pending.back();
    pending.pop_back();
    if (depth > kMaxJsonDepth)
      return false;
    for (const auto &element : *current) {
      if (element.is_structured())
        pending.emplace_back(&element, depth + 1);
    }
  }
  return true;
}

} // namespace vellacorde::support
