// SPDX-License-Identifier: MIT
// The conversation wall: sixteen 80-byte records in CONVERS.TXT, shared by
// every node, the eight newest entries as heading and text pairs.
#pragma once

#include <string_view>

#include "common/text.h"
#include "common/wall_file.h"
#include "door/door.h"

// doorDirectory followed directly by CONVERS.TXT.
Text WallFileName(const DoorState& state);

// Prints the banner, the sixteen records and the menu. The wall file is
// opened once the banner is out; one that cannot be written (created when
// missing) stops the run there, so that no caller types a line that cannot
// be kept.
void ShowWall(Door& door);
// The action key, upper-cased: empty or one character.
Text ChooseAction(Door& door);
// Appends an entry as one update of the whole wall, one node at a time.
void AddWallEntry(Door& door, const Text& text, const Text& heading);

// The whole wall step of a visit: show, choose, and for 1 to 9 the line. The
// visit's end for the log says what came of it: "entry" and the verb, "short
// line" or "quit".
void RunWall(Door& door);
