// SPDX-License-Identifier: MIT
// The host's clocks on Windows: the local time of day and a monotonic clock.
#pragma once

#include "platform/clock.h"

namespace platform::windows {

class WindowsClock : public Clock {
 public:
  // Seconds since local midnight, to the millisecond.
  double TimeOfDay() override;
  // The performance counter in seconds.
  double Monotonic() override;
  // From the local time and the time zone's bias.
  std::string LocalTimestamp() override;
};

// The performance counter in seconds, for the bindings' own deadlines.
double MonotonicSeconds();

}  // namespace platform::windows
