#include "platform/posix/posix_render.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "common/cp437.h"
#include "platform/colour_order.h"

namespace platform::posix {

namespace {

int ForegroundCode(int colour) {
  return (colour < 8 ? 30 : 90) + AnsiColourOfPc(colour);
}

int BackgroundCode(int colour) { return 40 + AnsiColourOfPc(colour); }

std::string CursorPosition(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

void ScreenPainter::SetTerminalSize(int rows, int columns) {
  if (rows == terminalRows_ && columns == terminalColumns_) return;
  terminalRows_ = rows;
  terminalColumns_ = columns;
  hiddenRows_ = rows > 0 && rows < Screen::kRows ? Screen::kRows - rows : 0;
  painted_ = false;
}

bool ScreenPainter::TooSmall() const {
  return (terminalRows_ > 0 && terminalRows_ < kFewestRows) ||
         (terminalColumns_ > 0 && terminalColumns_ < kFewestColumns);
}

// One line that fits the terminal's width.
std::string ScreenPainter::Notice() const {
  std::string notice = "Natterboard needs a terminal of " + std::to_string(kFewestColumns) + "x" +
                       std::to_string(kFewestRows) + " or more (this one is " +
                       std::to_string(terminalColumns_) + "x" + std::to_string(terminalRows_) + ")";
  if (terminalColumns_ > 0 && notice.size() >= static_cast<std::size_t>(terminalColumns_)) {
    notice.resize(static_cast<std::size_t>(terminalColumns_ - 1));
  }
  return notice;
}

int ScreenPainter::TerminalRow(int gridRow) const {
  return std::max(gridRow - hiddenRows_, 1);
}

std::string ScreenPainter::Paint(const Screen& screen) {
  std::string out;
  if (!painted_) {
    // Plain colours, then a cleared terminal with its cursor at the top left.
    out = "\x1b[0m\x1b[H\x1b[2J";
    row_ = 1;
    column_ = 1;
    foreground_ = -1;
    background_ = -1;
  }
  if (TooSmall()) {
    // The notice once, until the terminal is resized again (which paints
    // everything anew).
    if (!painted_) out += CursorPosition(std::max(terminalRows_, 1), 1) + Notice();
    row_ = 0;
    painted_ = true;
    return out;
  }
  static_assert(std::has_unique_object_representations_v<Cell>, "rows compared as bytes");
  for (int row = 1 + hiddenRows_; row <= Screen::kRows; ++row) {
    // Most rows are as they were: a row the console did not touch is not
    // looked at, and one whose bytes are the same is skipped at once.
    const auto index = static_cast<std::size_t>(row - 1);
    const auto& cells = screen.cells[index];
    auto& shown = last_.cells[index];
    if (painted_ && (!screen.RowChanged(row) ||
                     std::memcmp(cells.data(), shown.data(), sizeof cells) == 0)) {
      continue;
    }
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      if (painted_ && cell == last_.At(row, column)) continue;
      PaintCell(out, row, column, cell);
    }
  }
  MoveTo(out, TerminalRow(screen.cursorRow), screen.cursorColumn);
  for (int row = 1; row <= Screen::kRows; ++row) {
    if (!painted_ || screen.RowChanged(row)) {
      last_.cells[static_cast<std::size_t>(row - 1)] = screen.cells[static_cast<std::size_t>(row - 1)];
    }
  }
  last_.cursorRow = screen.cursorRow;
  last_.cursorColumn = screen.cursorColumn;
  painted_ = true;
  return out;
}

std::string ScreenPainter::Farewell() const {
  // Below the notice, or on the picture's cursor with the rest of the screen
  // cleared: the status line names a chat key that no longer works, and the
  // shell's next lines would otherwise land on it and leave pieces of it.
  if (TooSmall()) return "\x1b[0m\r\n";
  std::string out =
      "\x1b[0m" + CursorPosition(TerminalRow(last_.cursorRow), last_.cursorColumn) + "\x1b[J";
  if (last_.cursorRow == Screen::kRows) out += "\r\n";
  return out;
}

void ScreenPainter::PaintCell(std::string& out, int row, int column, const Cell& cell) {
  MoveTo(out, TerminalRow(row), column);
  UseColours(out, cell);
  AppendUtf8(out, Cp437Glyph(cell.character));
  // After the last column the terminal either waits to wrap or has moved on
  // (a wider terminal): the next cell places the cursor again.
  column_ = column < Screen::kColumns ? column + 1 : 0;
}

void ScreenPainter::MoveTo(std::string& out, int row, int column) {
  if (row == row_ && column == column_) return;
  out += CursorPosition(row, column);
  row_ = row;
  column_ = column;
}

void ScreenPainter::UseColours(std::string& out, const Cell& cell) {
  if (cell.foreground == foreground_ && cell.background == background_) return;
  foreground_ = cell.foreground & 15;
  background_ = cell.background & 7;
  out += "\x1b[" + std::to_string(ForegroundCode(foreground_)) + ";" +
         std::to_string(BackgroundCode(background_)) + "m";
}

}  // namespace platform::posix
