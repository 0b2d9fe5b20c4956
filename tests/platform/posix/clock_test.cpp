// SPDX-License-Identifier: MIT
// The host clock's time stamp for the visit log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "platform/posix/posix_clock.h"

namespace {

TEST(PosixClock, LocalTimestampIsIso8601WithTheOffset) {
  platform::posix::PosixClock clock;
  const std::string stamp = clock.LocalTimestamp();
  EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
      << stamp;
  // The time of day in the stamp is the one the clock reads.
  const int hours = std::stoi(stamp.substr(11, 2));
  const int minutes = std::stoi(stamp.substr(14, 2));
  const double fromStamp = hours * 3600 + minutes * 60 + std::stoi(stamp.substr(17, 2));
  const double now = clock.TimeOfDay();
  EXPECT_TRUE(std::abs(now - fromStamp) < 2 || std::abs(now - fromStamp) > 86398) << stamp;
}

// The stamp's fields as the visit log has always written them, in zones east
// and west of Greenwich, at half and three-quarter hours, and at a year's end.
TEST(PosixClock, Iso8601TimestampWritesEachFieldAndTheOffset) {
  struct Case {
    int year, month, day, hour, minute, second;
    long offset;
    const char* stamp;
  };
  const Case cases[] = {
      {2027, 1, 2, 18, 20, 5, 0, "2027-01-02T18:20:05+00:00"},
      {2027, 7, 14, 9, 5, 59, 2 * 3600, "2027-07-14T09:05:59+02:00"},
      {2026, 12, 31, 23, 59, 60, -(3 * 3600 + 30 * 60), "2026-12-31T23:59:60-03:30"},
      {2030, 3, 1, 0, 0, 0, 5 * 3600 + 45 * 60, "2030-03-01T00:00:00+05:45"},
      {2031, 11, 9, 12, 0, 0, -10 * 3600, "2031-11-09T12:00:00-10:00"},
      {1883, 11, 18, 11, 59, 0, -(4 * 3600 + 56 * 60 + 2), "1883-11-18T11:59:00-04:56"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    tm local{};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    local.tm_sec = c.second;
    local.tm_gmtoff = c.offset;
    EXPECT_EQ(platform::posix::Iso8601Timestamp(local), c.stamp);
    // The C library's own formatter says the same, but for the colon.
    char byLibrary[64];
    ASSERT_GT(std::strftime(byLibrary, sizeof byLibrary, "%Y-%m-%dT%H:%M:%S%z", &local), 0u);
    std::string expected = byLibrary;
    expected.insert(expected.size() - 2, ":");
    EXPECT_EQ(expected, c.stamp);
  }
}

}  // namespace
