// SPDX-License-Identifier: MIT
// The caller's details from the BBS's drop file, read through the link
// file's field maps.
#pragma once

#include <cstdint>

#include "door/door.h"

// Rounds a speed up to the next standard rate, 38400 at the top; 0 or below
// gives 0.
std::int32_t NormaliseSpeed(std::int32_t portSpeed);

// Reads the link file and the drop file into the run state and opens the
// caller's port. A failed step ends the door with its stage message.
void ReadCallerInfo(Door& door);

// Opens the serial port with the node's settings; stops the door when a FOSSIL
// connection was asked for and did not answer. From here on the local screen
// is shown when it is the sysop's.
void OpenCallerPort(Door& door);
