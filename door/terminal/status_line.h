// SPDX-License-Identifier: MIT
// The screen frame: both screens cleared and the sysop's status line on row 25.
#pragma once

#include "common/text.h"
#include "door/door.h"

// Removes each back-quote with the byte after it and every asterisk, keeping
// the blank that the rule appends (see the body for the exact marks).
Text StripColourCodes(std::string_view text);

// Clears the caller's screen and the local one, draws the status line on the
// local console only and homes the cursor.
void DrawFrame(Door& door);
