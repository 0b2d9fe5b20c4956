// SPDX-License-Identifier: MIT
// Waiting for the caller or the sysop: the sleep between passes, the idle
// watchdog and the carrier check every output and input step makes.
#pragma once

#include <cmath>

#include "common/number_rule.h"
#include "door/door.h"
#include "door/run_end.h"

// The idle watchdog: 120 seconds without input end the visit. Measured on the
// monotonic clock, so that midnight or a change of the system time neither
// ends a wait early nor lets it run without a limit.
inline constexpr double kIdleLimitSeconds = 120;
struct IdleClock {
  double start = 0;  // monotonic seconds, rounded to the whole second
};

inline IdleClock StartIdleClock(Door& door) {
  return IdleClock{RoundHalfEven(door.host.clock.Monotonic())};
}

inline double IdleElapsed(Door& door, const IdleClock& clock) {
  return std::fabs(door.host.clock.Monotonic() - clock.start);
}

// A stop the host asks for ends the visit; a hang-up signal has taken the
// caller's carrier with it, any other is the sysop's or the system's stop.
inline void EndIfStopRequested(Door& door) {
  if (!door.host.waiter.StopRequested()) return;
  door.state.visitEnd = door.port.CarrierLost() ? "hang-up" : "stop signal";
  EndRun(door);
}

// Before the door waits for anything (input, another node's lock): what is
// queued for the caller is written, and only then is the local screen painted,
// so that the sysop's screen never runs ahead of the caller. A caller lost
// meanwhile, or a stop asked for, ends the visit: the local screen then keeps
// its last picture.
inline void SendQueuedBeforeWaiting(Door& door) {
  if (!door.port.Flush()) {
    EndIfStopRequested(door);
    EndRun(door);
  }
  PaintLocalScreen(door, true);
}

// Sleeps until input may be waiting or `seconds` pass, the caller's output
// written and the local screen shown first; ends the visit through EndRun
// when the host asks the program to stop.
inline void WaitForInput(Door& door, double seconds) {
  EndIfStopRequested(door);
  SendQueuedBeforeWaiting(door);
  door.host.waiter.WaitForInput(seconds);
  EndIfStopRequested(door);
}

// True when the caller is remote and their carrier is gone. A local caller is
// never cut off: the checks are armed only once the drop-file reading has
// opened a remote caller's port.
inline bool RemoteCarrierLost(Door& door) {
  return door.state.remotePort > 0 && door.port.CarrierLost();
}
// Ends the visit through EndRun then.
inline void EndIfRemoteCarrierLost(Door& door) {
  if (RemoteCarrierLost(door)) EndRun(door);
}
