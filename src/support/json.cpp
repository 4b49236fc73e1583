#include "support/json.hpp"

#include <utility>
#include <vector>

#include <fmt/format.h>

namespace vellacorde::support {
namespace {

struct TooDeep {};

// "number out of range: 1e400" from the library's "... number overflow parsing '1e400'"; a
// number written with thousands of digits is cut short.
std::string out_of_range_text(std::string_view message) {
  constexpr std::size_t kShown = 40;
  std::string_view number;
  if (auto open = message.find('\''); open != std::string_view::npos) {
    number = message.substr(open + 1);
    if (auto close = number.rfind('\''); close != std::string_view::npos)
      number = number.substr(0, close);
  }
  if (number.size() > kShown)
    return fmt::format("{}: {}...", kJsonNumberOutOfRange, number.substr(0, kShown));
  return fmt::format("{}: {}", kJsonNumberOutOfRange, number);
}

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
    return fail(ErrorCode::json_limit, std::string(kJsonTooDeep));
  } catch (const Json::out_of_range &error) {
    // 406: a number too large for a double. The message names the number in quotes.
    if (error.id == 406)
      return fail(ErrorCode::json_limit, out_of_range_text(error.what()));
    return fail(error.what());
  } catch (const Json::exception &error) {
    return fail(error.what());
  }
}

bool is_json_limit(const Error &error) { return error.code == ErrorCode::json_limit; }

Status check_json_limits(std::string_view text) {
  auto parsed = parse_json_checked(text);
  if (!parsed && is_json_limit(parsed.error()))
    RETURN_IF_ERROR(parsed);
  return {};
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
