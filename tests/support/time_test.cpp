#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "support/time.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde {
namespace {

using namespace std::chrono;

// Sets TZ for one scope and puts the previous value back, so a failing case cannot leak its zone
// into the next test.
struct ScopedTimeZone {
  std::optional<std::string> previous;
  explicit ScopedTimeZone(const char *zone) {
    if (const char *old = std::getenv("TZ"))
      previous = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (previous)
      setenv("TZ", previous->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    timeutil::set_clock_for_tests({});
  }
};

// Zones a day apart at their extremes: a local rendering would move the hour and the date.
constexpr const char *kZones[] = {"UTC", "Pacific/Kiritimati", "America/Los_Angeles",
                                  "Asia/Kolkata", "Pacific/Pago_Pago"};

timeutil::Clock::time_point instant(int y, unsigned m, unsigned d, int h, int min, int s, int us) {
  return sys_days{year{y} / m / d} + hours{h} + minutes{min} + seconds{s} + microseconds{us};
}

TEST(Time, TimestampsAndDatesAreUtcWhateverTheLocalZone) {
  struct Case {
    timeutil::Clock::time_point when;
    const char *rfc3339;
    const char *ymd;
  };
  const Case cases[] = {
      {instant(2026, 12, 16, 23, 30, 5, 123456), "2026-12-16T23:30:05.123456+00:00", "2026-12-16"},
      {instant(2026, 12, 17, 0, 15, 0, 0), "2026-12-17T00:15:00.000000+00:00", "2026-12-17"},
      {instant(2024, 2, 29, 12, 0, 0, 999999), "2024-02-29T12:00:00.999999+00:00", "2024-02-29"},
      {instant(1969, 12, 31, 23, 59, 59, 500000), "1969-12-31T23:59:59.500000+00:00", "1969-12-31"},
  };
  for (const char *zone : kZones) {
    ScopedTimeZone tz(zone);
    for (const auto &c : cases) {
      EXPECT_EQ(timeutil::to_rfc3339(c.when), c.rfc3339) << zone;
      EXPECT_EQ(timeutil::to_ymd(c.when), c.ymd) << zone;
      timeutil::set_clock_for_tests([&] { return c.when; });
      EXPECT_EQ(timeutil::now_rfc3339(), c.rfc3339) << zone;
      EXPECT_EQ(timeutil::today_ymd(), c.ymd) << zone;
    }
  }
}

// What a command stores is the same UTC text in every zone.
TEST(Time, StoredTimestampsAreUtcWhateverTheLocalZone) {
  for (const char *zone : kZones) {
    ScopedTimeZone tz(zone);
    const auto when = instant(2026, 12, 16, 20, 0, 0, 0);
    timeutil::set_clock_for_tests([&] { return when; });
    testing::TestDb t;
    auto created = t.call_json("create_trust", {{"name", "Zone Trust"}, {"trustType", "living"}});
    ASSERT_TRUE(created.contains("created_at")) << zone << ": " << created.dump();
    EXPECT_EQ(created["created_at"], "2026-12-16T20:00:00.000000+00:00") << zone;
    EXPECT_EQ(created["updated_at"], "2026-12-16T20:00:00.000000+00:00") << zone;
  }
}

} // namespace
} // namespace vellacorde
