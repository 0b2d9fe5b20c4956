// The ends of a visit: opening the caller's port, the one end-of-visit routine,
// the stops that happen before a visit or beside it, and the idle watchdog.
#pragma once

#include <string_view>

#include "door/door.h"
#include "platform/files.h"

// Opens the serial port with the node's settings; stops the door when a FOSSIL
// connection was asked for and did not answer. From here on the local screen
// is shown when it is the sysop's.
void OpenCallerPort(Door& door);

// Releases the port when the caller is remote and the node asks for it, and
// ends the program with exit status 0.
[[noreturn]] void EndRun(Door& door);

// Ends the program with one plain line on the local screen (and on standard
// error when that screen is not shown): the usage, stage and FOSSIL messages.
// Control bytes in it (a file name, a value from a file) show as '?'.
[[noreturn]] void StopWithMessage(Door& door, std::string_view message, int status = 0);

// Stops on a file failure that nothing catches: one line naming its kind, the
// port released as EndRun releases it, exit status 1.
[[noreturn]] void StopOnFileError(Door& door, platform::FileError error);

// The idle watchdog: 120 seconds without input end the visit. Measured on the
// monotonic clock, so that midnight or a change of the system time neither
// ends a wait early nor lets it run without a limit.
inline constexpr double kIdleLimitSeconds = 120;
struct IdleClock {
  double start = 0;  // monotonic seconds, rounded to the whole second
};
IdleClock StartIdleClock(Door& door);
double IdleElapsed(Door& door, const IdleClock& clock);

// Sleeps until input may be waiting or `seconds` pass, showing the local screen
// first; ends the visit through EndRun when the host asks the program to stop.
void WaitForInput(Door& door, double seconds);
