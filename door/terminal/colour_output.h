// SPDX-License-Identifier: MIT
// Colour-code output: every text for the caller goes through SendText.
#pragma once

#include "common/text.h"
#include "door/door.h"

// The colour number a colour-code character names (1 to 9 themselves, 0 is
// 10, ! 11, @ 12, # 13, $ 14, % 15, anything else 7).
int ColourOfCode(unsigned char code);

// Replaces each colour code (back-quote and one byte) by its colour sequence,
// drops a dangling final back-quote, sends the result to the caller and shows
// it on the local screen. `text` holds exactly the bytes sent afterwards. May
// end the run through EndRun on carrier loss.
void SendText(Door& door, Text& text);
// SendText of a copy, for constant texts.
void Send(Door& door, std::string_view text);
