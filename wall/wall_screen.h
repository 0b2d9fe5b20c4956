// SPDX-License-Identifier: MIT
// The wall as the door's local screen shows it: the banner and the sixteen
// records drawn through the door's own ANSI interpreter into its 80x25 grid,
// and the grid's rows as UTF-8, with or without their colours.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/wall_file.h"
#include "platform/console.h"

struct WallScreen {
  platform::Screen screen;
  // The cursor's row as each record began to be drawn (records 1 to 16 at
  // index 0 to 15): where the record's line stands unless a record moved the
  // cursor or scrolled the screen.
  std::array<int, kWallRecords> recordRows{};
  // The last row that shows the wall: at least the banner, its empty line
  // and the sixteen rows below it (row 18), further down where records drew
  // below those.
  int lastRow = 0;
};

// Draws `wall` (the sixteen records, 1280 bytes) as the door does after
// clearing the screen: the banner, then each record's first 78 bytes and
// CR LF, one text at a time, colour carried from one to the next.
WallScreen DrawWall(std::string_view wall);

// Row `row` of `screen` as UTF-8 glyphs (CP437 as a PC draws it, a zero byte
// as a blank), trailing blanks removed.
std::string RowText(const platform::Screen& screen, int row);
// The same row in its colours for an ANSI terminal: each change of colour as
// an SGR sequence (bright colours as 90-97), the colours reset at its end.
// Trailing blanks on black are left out.
std::string RowInColour(const platform::Screen& screen, int row);
