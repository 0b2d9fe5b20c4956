#include "platform/posix/posix_render.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <charconv>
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

void AppendNumber(std::string& out, int number) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

void AppendCursorPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

std::string CursorPosition(int row, int column) {
  std::string out;
  AppendCursorPosition(out, row, column);
  return out;
}

// The cells of a row compared eight bytes at a time: most of a changed row is
// as it was, and a word compare passes over two or three cells at once.
constexpr std::size_t kWord = 8;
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

const std::string& ScreenPainter::Paint(const Screen& screen) {
  std::string& out = out_;
  out.clear();
  if (!painted_) {
    // Plain colours, then a cleared terminal with its cursor at the top left.
    out = "\x1b[0m\x1b[H\x1b[2J";
    row_ = 1;
    column_ = 1;
    foreground_ = -1;
    background_ = -1;
    farewellChanged_ = true;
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
  if (!painted_) {
    for (int row = 1 + hiddenRows_; row <= Screen::kRows; ++row) {
      for (int column = 1; column <= Screen::kColumns; ++column) {
        PaintCell(out, row, column, screen.At(row, column));
      }
    }
    last_.cells = screen.cells;
  } else {
    // Most rows are as they were: only the rows the console touched are
    // looked at, and of those only the words that differ. The rows the
    // terminal leaves out are remembered all the same.
    for (std::uint32_t rows = screen.changedRows & kAllRows; rows != 0; rows &= rows - 1) {
      const int row = std::countr_zero(rows) + 1;
      const auto index = static_cast<std::size_t>(row - 1);
      if (row > hiddenRows_) PaintChangedCells(out, row, screen.cells[index], last_.cells[index]);
      last_.cells[index] = screen.cells[index];
    }
  }
  MoveTo(out, TerminalRow(screen.cursorRow), screen.cursorColumn);
  if (last_.cursorRow != screen.cursorRow || last_.cursorColumn != screen.cursorColumn) {
    farewellChanged_ = true;
  }
  last_.cursorRow = screen.cursorRow;
  last_.cursorColumn = screen.cursorColumn;
  painted_ = true;
  return out;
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
  AppendCursorPosition(out, TerminalRow(last_.cursorRow), last_.cursorColumn);
  out += "\x1b[J";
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
  AppendCursorPosition(out, row, column);
  row_ = row;
  column_ = column;
}

void ScreenPainter::UseColours(std::string& out, const Cell& cell) {
  if (cell.foreground == foreground_ && cell.background == background_) return;
  foreground_ = cell.foreground & 15;
  background_ = cell.background & 7;
  out += "\x1b[";
  AppendNumber(out, ForegroundCode(foreground_));
  out += ';';
  AppendNumber(out, BackgroundCode(background_));
  out += 'm';
}

}  // namespace platform::posix
