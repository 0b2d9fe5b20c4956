// SPDX-License-Identifier: MIT
// The host's clocks: the local time of day and a monotonic clock.
#pragma once

#include <ctime>
#include <string>

#include "platform/clock.h"

namespace platform::posix {

class PosixClock : public Clock {
 public:
  // Seconds since local midnight (the wall clock in the local time zone).
  double TimeOfDay() override;
  // CLOCK_MONOTONIC in seconds.
  double Monotonic() override;
  // From the wall clock and the local time zone.
  std::string LocalTimestamp() override;
};

// A broken-down local time as ISO 8601 in its extended form, with the zone's
// offset: "2027-01-02T18:20:05+01:00". Seconds of an offset are dropped.
std::string Iso8601Timestamp(const tm& local);

// CLOCK_MONOTONIC in seconds: the one reading of it, for PosixClock and for
// the bindings that time their own waits (the lock wait, the line's sends).
double MonotonicSeconds();

}  // namespace platform::posix
