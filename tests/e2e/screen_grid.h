// SPDX-License-Identifier: MIT
// A snapshot of a terminal's screen, as the tests see either side of a visit:
// the sysop's screen (read from tmux) and the caller's (read from libvterm).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace e2e {

// PC colour numbers, the door's own: 0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey, 8 dark grey, 9 light blue, 10 light
// green, 11 light cyan, 12 light red, 13 light magenta, 14 yellow, 15 white.
namespace colour {
constexpr int kDefault = -1;  // the terminal's own default colour
constexpr int kBlack = 0, kBlue = 1, kRed = 4, kLightGrey = 7, kLightBlue = 9;
constexpr int kLightGreen = 10, kLightCyan = 11, kLightRed = 12, kYellow = 14, kWhite = 15;
}  // namespace colour

// The PC colour number of a terminal palette index (ANSI order: 0 black,
// 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white, 8-15 bright).
int PcColourOfAnsi(int ansiIndex);

struct Cell {
  std::string glyph = " ";  // UTF-8
  int fg = colour::kDefault;
  int bg = colour::kDefault;
};

class ScreenGrid {
 public:
  ScreenGrid(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Rows and columns count from 1, as on the door's screen.
  Cell& At(int row, int column);
  const Cell& At(int row, int column) const;
  // The row's glyphs, trailing blanks removed.
  std::string Row(int row) const;
  // The glyphs of `length` cells from `column` on, blanks kept.
  std::string Span(int row, int column, int length) const;
  // The first row (from 1) whose text contains `text`, or 0.
  int FindRow(const std::string& text) const;
  // The whole screen, one line per row, for failure messages.
  std::string Dump() const;

 private:
  int rows_;
  int columns_;
  std::vector<Cell> cells_;
};

// Checks of a whole screen, written with EXPECT_* as for any test.
using ScreenChecks = std::function<void(const ScreenGrid&)>;

// True when `checks` find nothing wrong with `screen`; their failures are
// kept from the test. A terminal shows a program's output as it reads it, so
// a wait for one row promises nothing of the rows painted after it: a test
// waits until all its checks pass (ChecksPass), then runs them for real.
bool ChecksPass(const ScreenChecks& checks, const ScreenGrid& screen);

}  // namespace e2e
