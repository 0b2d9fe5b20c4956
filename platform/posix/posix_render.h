// SPDX-License-Identifier: MIT
// Turns the console grid into the bytes that show it on a UTF-8 ANSI
// terminal, sending only the cells that changed since the last picture.
// Pure: it returns bytes and never writes them.
//
// The grid is 80x25. A terminal of 80 columns and 24 rows (the usual default
// size) shows the grid without one row: its row 25 while nothing is on it and
// the cursor is elsewhere (the setup utility's screens, which all begin on
// row 1), and otherwise its row 1, so that the door's status line on row 25
// and its prompt and input bar above it stay in view. A terminal smaller than
// that shows a one-line notice on its last row instead of a garbled screen.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/console.h"

namespace platform::posix {

// For a program on a screen of its own: sent before the first picture, the
// terminal's alternate screen; sent at the end, plain colours, that screen
// cleared and the terminal's own screen back with its cursor where it was
// (a terminal without an alternate screen is left cleared, its cursor at the
// top).
inline constexpr std::string_view kOwnScreen = "\x1b[?1049h";
inline constexpr std::string_view kOwnScreenFarewell = "\x1b[0m\x1b[H\x1b[2J\x1b[?1049l";

class ScreenPainter {
 public:
  // The bytes that take the terminal from the last painted grid to `screen`,
  // ending with the terminal's cursor at the grid's cursor. The first picture,
  // and the first after Invalidate(), clears the terminal and draws every cell.
  // The bytes are the painter's own, kept until the next Paint: a picture
  // costs no allocation once the first has been painted.
  const std::string& Paint(const Screen& screen);

  // The terminal no longer shows the last picture (it was resized).
  void Invalidate() { painted_ = false; }

  // The size of the terminal the pictures go to; 0 for a size not known,
  // which is taken as big enough. A new size repaints everything.
  void SetTerminalSize(int rows, int columns);
  // The smallest terminal that shows the grid.
  static constexpr int kFewestRows = Screen::kRows - 1;
  static constexpr int kFewestColumns = Screen::kColumns;

  // The bytes that leave the terminal tidy once the program ends: colours
  // reset, the cursor at the grid's cursor, and on a new line when that is the
  // bottom row so the shell's prompt does not overwrite it.
  std::string Farewell() const;
  // Whether Farewell() may say something else than when this was last asked
  // (the cursor moved, the terminal's size changed); asking resets it.
  bool TakeFarewellChange() { return std::exchange(farewellChanged_, false); }

 private:
  bool TooSmall() const;
  // On a terminal one row short: which row the picture leaves out, from what
  // `screen` holds. A change paints everything anew.
  void ChooseRowLeftOut(const Screen& screen);
  std::string Notice() const;
  int TerminalRow(int gridRow) const;
  // Whether grid row `row` is on the terminal.
  bool Shown(int row) const {
    return hidesBottom_ ? row <= Screen::kRows - hiddenRows_ : row > hiddenRows_;
  }
  void MoveTo(std::string& out, int row, int column);
  void PaintCell(std::string& out, int row, int column, const Cell& cell);
  // The first picture, or the first after the terminal changed: everything.
  [[gnu::cold]] void PaintAnew(std::string& out, const Screen& screen);
  // The cursor to the grid's, and the cursor remembered.
  void FinishPicture(std::string& out, const Screen& screen);
  // The cells of grid row `row` that differ from what it showed.
  void PaintChangedCells(std::string& out, int row, const std::array<Cell, Screen::kColumns>& cells,
                         const std::array<Cell, Screen::kColumns>& shown);

  // The cells of the last picture, made with the first: a door whose caller
  // is on the BBS's connection never paints, and never fills them.
  using Cells = std::array<Screen::Row, Screen::kRows>;
  std::unique_ptr<Cells> shown_;
  int shownCursorRow_ = 1;
  int shownCursorColumn_ = 1;
  std::string out_;  // the last picture's bytes, its room kept for the next
  bool painted_ = false;
  bool farewellChanged_ = true;
  int terminalRows_ = 0;
  int terminalColumns_ = 0;
  int hiddenRows_ = 0;  // grid rows that the terminal leaves out, 0 or 1
  bool hidesBottom_ = false;  // the row left out is row 25, not row 1
  // Where the terminal's cursor is, 0 when not known (after the last column).
  int row_ = 0;
  int column_ = 0;
  // The colours the terminal draws in, -1 when not known.
  int foreground_ = -1;
  int background_ = -1;
};

}  // namespace platform::posix
