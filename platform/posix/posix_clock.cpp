// SPDX-License-Identifier: MIT
#include "platform/posix/posix_clock.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace platform::posix {

namespace {

double Seconds(const timespec& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

}  // namespace

double PosixClock::TimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // 13:05:09 gives 46800 + 300 + 9 = 47109; the sum drops back to 0 at midnight.
  const int wholeSeconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return wholeSeconds + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string PosixClock::LocalTimestamp() {
  const std::time_t now = std::time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return Iso8601Timestamp(local);
}

// Formatted field by field: strftime would bring the C library's whole
// formatter of dates (names of days and months, eras, locales' digits) into
// a program that writes only this.
std::string Iso8601Timestamp(const tm& local) {
  const long offset = local.tm_gmtoff;
  const long offsetMinutes = (offset < 0 ? -offset : offset) / 60;
  char text[64];
  const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                                   local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                   local.tm_hour, local.tm_min, local.tm_sec,
                                   offset < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
  return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

double PosixClock::Monotonic() {
  return MonotonicSeconds();
}

double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return Seconds(now);
}

}  // namespace platform::posix
