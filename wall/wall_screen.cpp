// SPDX-License-Identifier: MIT
#include "wall/wall_screen.h"

#include "common/main_config.h"
#include "door/door.h"
#include "door/terminal/ansi_sequences.h"
#include "door/terminal/colour_output.h"
#include "door/terminal/local_ansi.h"
#include "platform/colour_order.h"
#include "platform/cp437.h"

namespace {

// A console that is shown nowhere: the grid is all that is wanted.
class NoDisplay : public platform::Display {
 public:
  void Start() override {}
  void Render(const platform::Screen&) override {}
  bool Shown() const override { return false; }
};

// One text as the door sends it: colour codes replaced, then interpreted.
void Show(platform::Console& console, DoorState& state, std::string_view text) {
  InterpretAnsi(console, state,
                ReplaceColourCodes(text, [](int colour) { return ColourSequence(colour, 0); }));
}

bool CellShows(const platform::Cell& cell) {
  return (cell.character != ' ' && cell.character != 0) || cell.background != 0;
}

// The columns of a row up to its last cell that shows something.
int ShownColumns(const platform::Screen& screen, int row) {
  int columns = platform::Screen::kColumns;
  while (columns > 0 && !CellShows(screen.At(row, columns))) --columns;
  return columns;
}

}  // namespace

WallScreen DrawWall(std::string_view wall) {
  NoDisplay display;
  platform::Console console(display);
  DoorState state{};
  console.SetTextArea(kTextAreaRows);
  // The frame: light grey on black, the text area cleared, the cursor home.
  InterpretAnsi(console, state, ColourSequence(7, 0));
  InterpretAnsi(console, state, "\x1b[2J");
  InterpretAnsi(console, state, CursorSequence(1, 1));
  console.SetColour(7, 0);
  // The banner, then the sixteen records, their first 78 bytes each.
  Show(console, state, kWallBanner);
  WallScreen drawn;
  Text records(wall.substr(0, kWallRecords * kRecordSize));
  records.resize(kWallRecords * kRecordSize, '\0');
  for (int r = 0; r < kWallRecords; ++r) {
    drawn.recordRows[static_cast<std::size_t>(r)] = console.Row();
    Show(console, state,
         records.substr(static_cast<std::size_t>(r) * kRecordSize, kWallShownBytes) + "\r\n");
  }
  drawn.screen = console.View();
  drawn.lastRow = 2 + kWallRecords;
  for (int row = drawn.lastRow + 1; row <= kTextAreaRows; ++row) {
    if (ShownColumns(drawn.screen, row) > 0) drawn.lastRow = row;
  }
  return drawn;
}

std::string RowText(const platform::Screen& screen, int row) {
  std::string text;
  const int columns = ShownColumns(screen, row);
  for (int column = 1; column <= columns; ++column) {
    AppendUtf8(text, Cp437Glyph(screen.At(row, column).character));
  }
  // A blank on a colour still shows; blanks on black at the end do not.
  return text;
}

std::string RowInColour(const platform::Screen& screen, int row) {
  std::string text;
  int foreground = -1;
  int background = -1;
  const int columns = ShownColumns(screen, row);
  for (int column = 1; column <= columns; ++column) {
    const platform::Cell& cell = screen.At(row, column);
    if (cell.foreground != foreground || cell.background != background) {
      foreground = cell.foreground;
      background = cell.background;
      text += "\x1b[" +
              std::to_string((foreground < 8 ? 30 : 90) + platform::AnsiColourOfPc(foreground)) +
              ";" + std::to_string(40 + platform::AnsiColourOfPc(background)) + "m";
    }
    AppendUtf8(text, Cp437Glyph(cell.character));
  }
  if (columns > 0) text += "\x1b[0m";
  return text;
}
