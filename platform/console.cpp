// SPDX-License-Identifier: MIT
#include "platform/console.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

constexpr Screen::Row kBlankRow{};

// The rows of a blank screen, each a copy of the blank row: a grid made cell
// by cell costs a loop turn a cell.
template <std::size_t... Rows>
std::array<Screen::Row, Screen::kRows> BlankRows(std::index_sequence<Rows...>) {
  return {((void)Rows, kBlankRow)...};
}

}  // namespace

Screen::Screen() : cells(BlankRows(std::make_index_sequence<kRows>())) {}

void Console::Clear() {
  BlankRow(0);
  for (int row = 1; row < areaBottom_; ++row) screen_.cells[row] = screen_.cells[0];
  MarkArea();
  screen_.cursorRow = 1;
  screen_.cursorColumn = 1;
}

void Console::SetCursor(int row, int column) {
  screen_.cursorRow = std::clamp(row, 1, Screen::kRows);
  screen_.cursorColumn = std::clamp(column, 1, Screen::kColumns);
}

void Console::SetColour(int foreground, int background) {
  SetForeground(foreground);
  SetBackground(background);
}

void Console::SetForeground(int foreground) { foreground_ = foreground & 15; }
void Console::SetBackground(int background) { background_ = background & 7; }

void Console::Print(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes[at] == '\r') {
      NextRow();
      ++at;
      continue;
    }
    // The bytes up to the next CR that fit on the cursor's row, in the
    // current colour, then the cursor after them; one that fills column 80
    // wraps, as PrintByte does. One pass finds the CR and fills the cells:
    // the texts shown are mostly a few bytes long.
    const int column = screen_.cursorColumn;
    const std::size_t end = at + std::min(bytes.size() - at,
                                          static_cast<std::size_t>(Screen::kColumns - column + 1));
    const auto foreground = static_cast<std::uint8_t>(foreground_);
    const auto background = static_cast<std::uint8_t>(background_);
    Cell* cell = &screen_.cells[screen_.cursorRow - 1][column - 1];
    const std::size_t first = at;
    for (; at < end && bytes[at] != '\r'; ++at, ++cell) {
      *cell = Cell{static_cast<std::uint8_t>(bytes[at]), foreground, background};
    }
    screen_.changedRows |= std::uint32_t{1} << (screen_.cursorRow - 1);
    const int last = column + static_cast<int>(at - first) - 1;  // the column of the last byte
    if (last < Screen::kColumns) {
      screen_.cursorColumn = last + 1;
    } else {
      screen_.cursorColumn = Screen::kColumns;
      if (screen_.cursorRow <= areaBottom_) NextRow();
    }
  }
}

void Console::PrintLine(std::string_view bytes) {
  Print(bytes);
  Print("\r");
}

void Console::NextRow() {
  screen_.cursorColumn = 1;
  if (screen_.cursorRow < areaBottom_) {
    ++screen_.cursorRow;
  } else if (screen_.cursorRow == areaBottom_) {
    ScrollArea();
  }
}

void Console::ScrollArea() {
  for (int row = 1; row < areaBottom_; ++row) screen_.cells[row - 1] = screen_.cells[row];
  BlankRow(areaBottom_ - 1);
  MarkArea();
}

// Blanks in the current colour across row `index` (0-based); the other rows a
// clear blanks are copies of it.
void Console::BlankRow(int index) {
  const Cell blank{' ', static_cast<std::uint8_t>(foreground_),
                   static_cast<std::uint8_t>(background_)};
  screen_.cells[index].fill(blank);
}

std::string Console::RowText(int row) const {
  std::string text;
  for (const Cell& cell : screen_.cells[row - 1]) text.push_back(static_cast<char>(cell.character));
  return text;
}

void Console::StartDisplay() {
  if (displayed_) return;
  displayed_ = true;
  display_.Start();
  Render();
}

void Console::Present() {
  if (displayed_ && !frozen_) Render();
}

void Console::Render() {
  display_.Render(screen_);
  screen_.changedRows = 0;
}

}  // namespace platform
