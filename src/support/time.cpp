/*
 * Reads the current time through one replaceable clock and renders instants as UTC text. The
 * helpers that need the present take it from now(), so a clock set for tests reaches them too.
 */
#include "support/time.hpp"

#include <fmt/format.h>

#include <mutex>

namespace vellacorde::timeutil {
namespace {
std::mutex clock_mutex;
// Hands out a reference to the shared clock, so callers hold clock_mutex for as long as they use
// it.
std::function<Clock::time_point()> &pinned_clock() {
  static std::function<Clock::time_point()> clock;
  return clock;
}
} // namespace

Clock::time_point now() {
  std::lock_guard<std::mutex> guard(clock_mutex);
  auto &clock = pinned_clock();
  // The pinned function runs under clock_mutex, which is not recursive, so it must not call now()
  // itself.
  return clock ? clock() : Clock::now();
}

void set_clock_for_tests(std::function<Clock::time_point()> clock) {
  std::lock_guard<std::mutex> guard(clock_mutex);
  pinned_clock() = std::move(clock);
}

// The civil date and time are computed from the calendar types rather than through fmt's
// chrono formatting, which renders a system_clock time point in the local time zone.
std::string to_rfc3339(Clock::time_point when) {
  using namespace std::chrono;
  // floor rounds towards the past, also before 1970: one microsecond before the epoch gives day
  // 1969-12-31 and time 23:59:59.999999.
  const auto micros = floor<microseconds>(when);
  const auto day = floor<days>(micros);
  const year_month_day date{day};
  const hh_mm_ss time{micros - day};
  return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}.{:06d}+00:00", int(date.year()),
                     unsigned(date.month()), unsigned(date.day()), time.hours().count(),
                     time.minutes().count(), time.seconds().count(), time.subseconds().count());
}

std::string now_rfc3339() { return to_rfc3339(now()); }

std::string to_ymd(Clock::time_point when) {
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(when)};
  return fmt::format("{:04d}-{:02d}-{:02d}", int(date.year()), unsigned(date.month()),
                     unsigned(date.day()));
}

std::string today_ymd() { return to_ymd(now()); }

std::int64_t now_unix_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count();
}

} // namespace vellacorde::timeutil
