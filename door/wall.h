// The conversation wall: sixteen 80-byte records in CONVERS.TXT, shared by
// every node, the eight newest entries as heading and text pairs.
#pragma once

#include <string_view>

#include "common/text.h"
#include "door/door.h"

inline constexpr int kWallRecords = 16;
inline constexpr double kWallLockWaitSeconds = 5;

// doorDirectory followed directly by CONVERS.TXT.
Text WallFileName(const DoorState& state);

// The wall after one entry: records 3 to 16 moved up to 1 to 14, the heading
// as record 15 and the text code and text as record 16.
Text ShiftWall(std::string_view wall, std::string_view heading, std::string_view text);

// The verb an action key writes into the heading; empty for no action.
std::string_view VerbOfAction(std::string_view key);

// Stops the run with the file error when the wall file (created when missing)
// cannot be written, so that no caller types a line that cannot be kept.
void CheckWallWritable(Door& door);

// Prints the banner, the sixteen records and the menu.
void ShowWall(Door& door);
// The action key, upper-cased: empty or one character.
Text ChooseAction(Door& door);
// Appends an entry as one update of the whole wall, one node at a time.
void AddWallEntry(Door& door, const Text& text, const Text& heading);

// The whole wall step of a visit: show, choose, and for 1 to 9 the line. The
// visit's end for the log says what came of it: "entry" and the verb, "short
// line" or "quit".
void RunWall(Door& door);
