// SPDX-License-Identifier: MIT
// Caller input: one key, one line in the input bar, and the sysop's chat.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/text.h"
#include "door/door.h"

// Draws the bright white on red input bar of `width` columns at the cursor and
// leaves the cursor at its start.
void DrawInputField(Door& door, int width);

// Reads one line from the caller and the local keyboard alike, echoing it into
// the bar. Ends the run on carrier loss and after 120 seconds without input.
Text InputLine(Door& door, std::int16_t maxLength);

// Waits for one key from either side and echoes it when printable. While
// chatState is 1 the sysop's Ctrl-T starts a chat; a second Ctrl-T ends it and
// GetKey returns "?". Ends the run on carrier loss and when idle too long.
Text GetKey(Door& door);

// What the line editor makes of the input units it reads (pure, for tests):
// DEL (7Fh) is a backspace as BS is, and a CR followed only by LF or NUL bytes
// is Enter. The bytes a unit may put on the wall are PrintableBytes's.
bool IsErase(unsigned char byte);
bool IsEnter(std::string_view unit);
