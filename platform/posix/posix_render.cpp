// SPDX-License-Identifier: MIT
#include "platform/posix/posix_render.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/cp437.h"
#include "platform/colour_order.h"

namespace platform::posix {

namespace {

int ForegroundCode(int colour) {
  return (colour < 8 ? 30 : 90) + AnsiColourOfPc(colour);
}

int BackgroundCode(int colour) { return 40 + AnsiColourOfPc(colour); }

// An int in decimal, and a cursor move or colour change with two of them.
constexpr std::size_t kLongestNumber = 11;
constexpr std::size_t kLongestSequence = 4 + 2 * kLongestNumber;

// The pieces of a picture are put together in small local buffers and
// appended once, a cell at a time: a picture step is a handful of cells.
char* PutNumber(char* at, int number) {
  // Rows, columns and colour codes have one or two digits: written without
  // to_chars, whose digit table is one more place a picture step touches.
  if (number >= 0 && number < 100) {
    if (number >= 10) *at++ = static_cast<char>('0' + number / 10);
    *at++ = static_cast<char>('0' + number % 10);
    return at;
  }
  return std::to_chars(at, at + kLongestNumber, number).ptr;
}

char* PutCursorPosition(char* at, int row, int column) {
  *at++ = '\x1b';
  *at++ = '[';
  at = PutNumber(at, row);
  *at++ = ';';
  at = PutNumber(at, column);
  *at++ = 'H';
  return at;
}

char* PutColours(char* at, int foreground, int background) {
  *at++ = '\x1b';
  *at++ = '[';
  at = PutNumber(at, ForegroundCode(foreground));
  *at++ = ';';
  at = PutNumber(at, BackgroundCode(background));
  *at++ = 'm';
  return at;
}

void AppendCursorPosition(std::string& out, int row, int column) {
  char bytes[kLongestSequence];
  out.append(bytes, static_cast<std::size_t>(PutCursorPosition(bytes, row, column) - bytes));
}

std::string CursorPosition(int row, int column) {
  std::string out;
  AppendCursorPosition(out, row, column);
  return out;
}

// The cells of a row compared eight bytes at a time: most of a changed row is
// as it was, and a word compare passes over two or three cells at once.
constexpr std::size_t kWord = 8;
static_assert(std::has_unique_object_representations_v<Cell>, "rows compared as bytes");
constexpr std::uint32_t kAllRows = (std::uint32_t{1} << Screen::kRows) - 1;
static_assert(sizeof(std::array<Cell, Screen::kColumns>) % kWord == 0, "rows split into words");

}  // namespace

void ScreenPainter::SetTerminalSize(int rows, int columns) {
  if (rows == terminalRows_ && columns == terminalColumns_) return;
  terminalRows_ = rows;
  terminalColumns_ = columns;
  hiddenRows_ = rows > 0 && rows < Screen::kRows ? Screen::kRows - rows : 0;
  painted_ = false;
  farewellChanged_ = true;
}

void ScreenPainter::ChooseRowLeftOut(const Screen& screen) {
  bool bottomUnused = screen.cursorRow != Screen::kRows;
  for (const Cell& cell : screen.cells[Screen::kRows - 1]) {
    if (!bottomUnused) break;
    bottomUnused = (cell.character == ' ' || cell.character == 0) && cell.background == 0;
  }
  if (bottomUnused == hidesBottom_) return;
  hidesBottom_ = bottomUnused;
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
  return hidesBottom_ ? gridRow : std::max(gridRow - hiddenRows_, 1);
}

const std::string& ScreenPainter::Paint(const Screen& screen) {
  std::string& out = out_;
  out.clear();
  if (hiddenRows_ == 1) ChooseRowLeftOut(screen);
  if (!painted_) {
    PaintAnew(out, screen);
    return out;
  }
  if (TooSmall()) return out;  // the notice stays, nothing garbles it
  // Most rows are as they were: only the rows the console touched are looked
  // at, and of those only the words that differ. The rows the terminal leaves
  // out are remembered all the same.
  for (std::uint32_t rows = screen.changedRows & kAllRows; rows != 0; rows &= rows - 1) {
    const int row = std::countr_zero(rows) + 1;
    const auto index = static_cast<std::size_t>(row - 1);
    if (Shown(row)) PaintChangedCells(out, row, screen.cells[index], (*shown_)[index]);
    (*shown_)[index] = screen.cells[index];
  }
  FinishPicture(out, screen);
  return out;
}

void ScreenPainter::PaintAnew(std::string& out, const Screen& screen) {
  // Plain colours, then a cleared terminal with its cursor at the top left.
  out = "\x1b[0m\x1b[H\x1b[2J";
  row_ = 1;
  column_ = 1;
  foreground_ = -1;
  background_ = -1;
  farewellChanged_ = true;
  painted_ = true;
  if (!shown_) shown_ = std::make_unique<Cells>();
  if (TooSmall()) {
    // The notice once, until the terminal is resized again (which paints
    // everything anew).
    out += CursorPosition(std::max(terminalRows_, 1), 1) + Notice();
    row_ = 0;
    return;
  }
  for (int row = 1; row <= Screen::kRows; ++row) {
    if (!Shown(row)) continue;
    for (int column = 1; column <= Screen::kColumns; ++column) {
      PaintCell(out, row, column, screen.At(row, column));
    }
  }
  *shown_ = screen.cells;
  FinishPicture(out, screen);
}

void ScreenPainter::FinishPicture(std::string& out, const Screen& screen) {
  MoveTo(out, TerminalRow(screen.cursorRow), screen.cursorColumn);
  if (shownCursorRow_ != screen.cursorRow || shownCursorColumn_ != screen.cursorColumn) {
    farewellChanged_ = true;
  }
  shownCursorRow_ = screen.cursorRow;
  shownCursorColumn_ = screen.cursorColumn;
}

void ScreenPainter::PaintChangedCells(std::string& out, int row,
                                      const std::array<Cell, Screen::kColumns>& cells,
                                      const std::array<Cell, Screen::kColumns>& shown) {
  const auto* now = reinterpret_cast<const unsigned char*>(cells.data());
  const auto* was = reinterpret_cast<const unsigned char*>(shown.data());
  // The first cell not yet compared, counted from 0.
  std::size_t next = 0;
  for (std::size_t offset = 0; offset < sizeof cells; offset += kWord) {
    if (std::memcmp(now + offset, was + offset, kWord) == 0) continue;
    // The cells that the word's bytes belong to, those left of it compared
    // already with the word before.
    const std::size_t last = (offset + kWord - 1) / sizeof(Cell);
    for (std::size_t cell = std::max(next, offset / sizeof(Cell)); cell <= last; ++cell) {
      if (cells[cell] == shown[cell]) continue;
      PaintCell(out, row, static_cast<int>(cell) + 1, cells[cell]);
    }
    next = last + 1;
  }
}

std::string ScreenPainter::Farewell() const {
  // Below the notice, or on the picture's cursor with the rest of the screen
  // cleared: the status line names a chat key that no longer works, and the
  // shell's next lines would otherwise land on it and leave pieces of it.
  if (TooSmall()) return "\x1b[0m\r\n";
  std::string out = "\x1b[0m";
  AppendCursorPosition(out, TerminalRow(shownCursorRow_), shownCursorColumn_);
  out += "\x1b[J";
  if (shownCursorRow_ >= Screen::kRows - (hidesBottom_ ? hiddenRows_ : 0)) out += "\r\n";
  return out;
}

void ScreenPainter::PaintCell(std::string& out, int row, int column, const Cell& cell) {
  char bytes[2 * kLongestSequence + kLongestUtf8];
  char* end = bytes;
  const int terminalRow = TerminalRow(row);
  if (terminalRow != row_ || column != column_) {
    end = PutCursorPosition(end, terminalRow, column);
    row_ = terminalRow;
  }
  if (cell.foreground != foreground_ || cell.background != background_) {
    foreground_ = cell.foreground & 15;
    background_ = cell.background & 7;
    end = PutColours(end, foreground_, background_);
  }
  end = PutUtf8(end, Cp437Glyph(cell.character));
  out.append(bytes, static_cast<std::size_t>(end - bytes));
  // After the last column the terminal either waits to wrap or has moved on
  // (a wider terminal): the next cell places the cursor again.
  column_ = column < Screen::kColumns ? column + 1 : 0;
}

void ScreenPainter::MoveTo(std::string& out, int row, int column) {
  if (row == row_ && column == column_) return;
  AppendCursorPosition(out, row, column);
  row_ = row;
  column_ = column;
}

}  // namespace platform::posix
