#include "platform/console.h"

#include <algorithm>

namespace platform {

void Console::Clear() {
  const Cell blank{' ', static_cast<std::uint8_t>(foreground_),
                   static_cast<std::uint8_t>(background_)};
  for (int row = 0; row < areaBottom_; ++row) screen_.cells[row].fill(blank);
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
  const Cell blank{' ', static_cast<std::uint8_t>(foreground_),
                   static_cast<std::uint8_t>(background_)};
  screen_.cells[areaBottom_ - 1].fill(blank);
  MarkArea();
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
  if (displayed_) Render();
}

void Console::Render() {
  display_.Render(screen_);
  screen_.changedRows = 0;
}

}  // namespace platform
