#pragma once
// UTC only. Stored timestamps use one fixed precision (six fraction digits, "+00:00")
// so that ordering the text orders the times.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace vellacorde::timeutil {

using Clock = std::chrono::system_clock;

Clock::time_point now();
// RFC 3339, e.g. "2026-12-16T01:25:11.123456+00:00".
std::string now_rfc3339();
std::string to_rfc3339(Clock::time_point when);
// "%Y-%m-%d" of the UTC date.
std::string to_ymd(Clock::time_point when);
std::string today_ymd();
std::int64_t now_unix_seconds();

// Tests pin the clock; an empty function restores the real one.
void set_clock_for_tests(std::function<Clock::time_point()> clock);

} // namespace vellacorde::timeutil
