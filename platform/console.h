// SPDX-License-Identifier: MIT
// The local text console: an 80x25 grid of CP437 cells with a cursor and a
// current colour, printed to as the DOS console prints. A Display, when one is
// attached and started, shows the grid on the sysop's terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t foreground = 7;  // 0 to 15, PC palette order
  std::uint8_t background = 0;  // 0 to 7
  bool operator==(const Cell&) const = default;
};

struct Screen {
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  using Row = std::array<Cell, kColumns>;
  // Blank cells (light grey spaces on black), the cursor home, every row
  // changed.
  Screen();
  std::array<Row, kRows> cells;
  int cursorRow = 1;     // 1 to 25
  int cursorColumn = 1;  // 1 to 80
  // Bit r-1 set: row r may have changed since the display last rendered it,
  // so a display need not look at the other rows.
  std::uint32_t changedRows = ~std::uint32_t{0};
  bool RowChanged(int row) const { return (changedRows >> (row - 1)) & 1u; }
  const Cell& At(int row, int column) const { return cells[row - 1][column - 1]; }
};

// Shows a Screen somewhere real. Start() is called once, when the program knows
// the terminal is the sysop's; Render() may send only what changed since the
// last call.
class Display {
 public:
  virtual ~Display() = default;
  virtual void Start() = 0;
  virtual void Render(const Screen& screen) = 0;
  // Whether what is rendered reaches a screen: false on a host with no sysop
  // terminal. A binding that cannot tell says true.
  virtual bool Shown() const { return true; }
};

class Console {
 public:
  explicit Console(Display& display) : display_(display) {}

  // The rows that printing scrolls and clearing clears: 1 to lastRow.
  void SetTextArea(int lastRow) { areaBottom_ = lastRow; }

  // Clears the text area in the current colour; cursor to row 1, column 1.
  void Clear();
  // Moves the cursor; positions outside the screen are clamped to its edge.
  void SetCursor(int row, int column);
  // One column to the left, as a backspace moves it; column 1 stays.
  void CursorLeft() {
    if (screen_.cursorColumn > 1) --screen_.cursorColumn;
  }
  int Row() const { return screen_.cursorRow; }
  int Column() const { return screen_.cursorColumn; }

  void SetColour(int foreground, int background);
  void SetForeground(int foreground);
  void SetBackground(int background);
  int Foreground() const { return foreground_; }
  int Background() const { return background_; }

  // DOS console output: each byte goes at the cursor in the current colour and
  // the cursor advances, wrapping after column 80; CR goes to column 1 of the
  // next row; moving below the text area scrolls it up. Every other byte shows
  // as its CP437 glyph. On a row below the text area nothing scrolls: the
  // cursor stops at column 80. The bytes of one row go on it together.
  void Print(std::string_view bytes);
  // One byte of Print.
  void PrintByte(unsigned char byte) {
    if (byte == '\r') {
      NextRow();
      return;
    }
    Cell& cell = screen_.cells[screen_.cursorRow - 1][screen_.cursorColumn - 1];
    cell = Cell{byte, static_cast<std::uint8_t>(foreground_),
                static_cast<std::uint8_t>(background_)};
    screen_.changedRows |= std::uint32_t{1} << (screen_.cursorRow - 1);
    if (screen_.cursorColumn < Screen::kColumns) {
      ++screen_.cursorColumn;
    } else if (screen_.cursorRow <= areaBottom_) {
      NextRow();
    }
  }
  // Print followed by CR (the DOS console's line end).
  void PrintLine(std::string_view bytes);

  const Screen& View() const { return screen_; }
  // Row text as its 80 CP437 bytes (tests and captures).
  std::string RowText(int row) const;

  // Starts showing the grid on the display; from then on Present() renders.
  void StartDisplay();
  bool Displayed() const { return displayed_; }
  // Started, and reaching a sysop's screen.
  bool Shown() const { return displayed_ && display_.Shown(); }
  // Renders the grid when displayed (before every wait and at the end).
  void Present();
  // From now on Present renders nothing: the display keeps the picture it was
  // last given. For a program whose newest text never reached the one it was
  // meant for (a caller gone), which the local screen must not show either.
  void Freeze() { frozen_ = true; }

 private:
  void NextRow();
  void ScrollArea();
  void BlankRow(int index);
  void MarkArea() { screen_.changedRows |= (std::uint32_t{1} << areaBottom_) - 1; }
  void Render();

  Display& display_;
  Screen screen_{};
  int areaBottom_ = Screen::kRows;
  int foreground_ = 7;
  int background_ = 0;
  bool displayed_ = false;
  bool frozen_ = false;
};

}  // namespace platform
