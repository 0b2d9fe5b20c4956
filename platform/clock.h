// Time, as the programs read it.
#pragma once

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since local midnight, with their fraction.
  virtual double TimeOfDay() = 0;
  // Seconds on a clock that never jumps (not at midnight, not when the system
  // time is set); only differences of two readings mean anything.
  virtual double Monotonic() = 0;
};

}  // namespace platform
