// SPDX-License-Identifier: MIT
#include "platform/posix/posix_clock.h"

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
  const int wholeSeconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return wholeSeconds + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string PosixClock::LocalTimestamp() {
  const std::time_t now = std::time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[40];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string stamp(text, length);
  // strftime writes the offset as +0100; ISO 8601's extended form has a colon.
  if (stamp.size() >= 5) stamp.insert(stamp.size() - 2, ":");
  return stamp;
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
