// SPDX-License-Identifier: MIT
// Time, as the programs read it.
#pragma once

#include <string>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since local midnight, with their fraction.
  virtual double TimeOfDay() = 0;
  // Seconds on a clock that never jumps (not at midnight, not when the system
  // time is set); only differences of two readings mean anything.
  virtual double Monotonic() = 0;
  // The local date and time now in ISO 8601 with the offset from UTC, to the
  // second: "2026-12-22T07:24:37+01:00".
  virtual std::string LocalTimestamp() = 0;
};

}  // namespace platform
