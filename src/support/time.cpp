#include "support/time.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <mutex>

namespace vellacorde::timeutil {
namespace {
std::mutex clock_mutex;
std::function<Clock::time_point()> &pinned_clock() {
  static std::function<Clock::time_point()> clock;
  return clock;
}
} // namespace

Clock::time_point now() {
  std::lock_guard<std::mutex> guard(clock_mutex);
  auto &clock = pinned_clock();
  return clock ? clock() : Clock::now();
}

void set_clock_for_tests(std::function<Clock::time_point()> clock) {
  std::lock_guard<std::mutex> guard(clock_mutex);
  pinned_clock() = std::move(clock);
}

std::string to_rfc3339(Clock::time_point when) {
  auto micros = std::chrono::time_point_cast<std::chrono::microseconds>(when);
  auto seconds = std::chrono::floor<std::chrono::seconds>(micros);
  auto fraction = (micros - seconds).count();
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:06d}+00:00", seconds, fraction);
}

std::string now_rfc3339() { return to_rfc3339(now()); }

std::string today_ymd() {
  auto seconds = std::chrono::floor<std::chrono::seconds>(now());
  return fmt::format("{:%Y-%m-%d}", seconds);
}

std::int64_t now_unix_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count();
}

} // namespace vellacorde::timeutil
