#include "platform/posix/posix_clock.h"

#include <ctime>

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

double PosixClock::Monotonic() {
  return MonotonicSeconds();
}

double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return Seconds(now);
}

}  // namespace platform::posix
