// The visit log: one line per visit appended to NATTER.LOG in the door
// directory, saying when, on which node, who, and how the visit ended.
#pragma once

#include <string_view>

#include "common/text.h"
#include "door/door.h"

// doorDirectory followed directly by NATTER.LOG, as the wall file is named.
Text VisitLogName(const DoorState& state);

// The log line of a visit: the time stamp, the node, the caller's name in
// double quotes and how the visit ended, such as
//   2026-12-22T07:24:37+01:00 node 1 "John Doe" entry says
// The name is kept to printable ASCII: a control byte, a byte from 80h up, a
// double quote or a backslash is written as \xNN, so that nothing in a name
// can act on the terminal of a sysop who reads the log, or forge a line.
Text VisitLogLine(const DoorState& state, std::string_view timestamp);

// Appends the visit's line once the door directory is known. A log that
// cannot be written is passed over: it never stops or holds up a visit.
void WriteVisitLog(Door& door);
