// SPDX-License-Identifier: MIT
// The ANSI colour and cursor-position sequences the door sends.
#pragma once

#include "common/text.h"
#include "door/door.h"

// ESC[a;F;Bm for a PC foreground and background colour number.
Text ColourSequence(int foreground, int background);
// ESC[r;cH.
Text CursorSequence(int column, int row);

// Builds the colour sequence into lastColour and, unless buildOnly is set,
// sends it through SendText. Ends the run on carrier loss (remote callers).
void SetColour(Door& door, int foreground, int background, bool buildOnly);
// Sends the cursor-position sequence for a position inside 80x24; does
// nothing for any other position.
void MoveCursor(Door& door, int column, int row);
