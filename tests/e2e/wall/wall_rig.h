// SPDX-License-Identifier: MIT
// What natterwall's end-to-end tests share: the built program run on a door
// directory, the hostile wall of the screen golden, and the golden's colours.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/screen_grid.h"

namespace wallrig {

// The path of the built natterwall, given by the build.
std::string NatterwallProgram();

// Runs natterwall with `arguments` to its end; its standard output, and its
// exit status in `status`.
std::string Natterwall(const std::vector<std::string>& arguments, int* status);

// Eight entries that try everything a page and a terminal can get wrong:
// box drawing, every colour code, markup and quotes, ESC sequences, control
// bytes and backspaces, a sequence cut at the end of a record.
std::string HostileWall();

// The golden screen "hostile_wall" with its colours: the door's local screen
// of HostileWall() after the prompt. Colours are one line per row of 80
// cells, each cell its foreground and background as two hex digits.
e2e::ScreenGrid HostileGolden();
// Writes `screen` as a colour golden (for a new golden, by hand).
std::string ColourRows(const e2e::ScreenGrid& screen);

// Checks that `got` shows what `want` shows: the same glyph, the same
// foreground unless it is a blank, the same background (black matching the
// terminal's default, which a capture gives after a reset).
void ExpectCellAs(const e2e::Cell& got, const e2e::Cell& want, int row, int column);

// The glyphs of a UTF-8 string, one per cell.
std::vector<std::string> Glyphs(const std::string& text);

}  // namespace wallrig
