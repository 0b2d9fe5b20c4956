// SPDX-License-Identifier: MIT
// The host clock's time stamp for the visit log.
#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace
