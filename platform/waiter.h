// SPDX-License-Identifier: MIT
// Sleeping between the passes of a polling loop, so that waiting costs no CPU.
#pragma once

namespace platform {

class Waiter {
 public:
  virtual ~Waiter() = default;
  // Returns when a key or a byte from the line may be waiting, when the line
  // changes state (hang-up), when a stop is requested, or when `seconds` have
  // passed, whichever comes first. Returning early is always allowed; the
  // caller's loop looks again.
  virtual void WaitForInput(double seconds) = 0;
  // True once the host asked the program to stop (SIGTERM, SIGINT, SIGHUP).
  virtual bool StopRequested() = 0;
};

}  // namespace platform
