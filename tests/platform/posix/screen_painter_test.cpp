// SPDX-License-Identifier: MIT
#include "platform/posix/posix_render.h"

#include <gtest/gtest.h>

namespace platform::posix {
namespace {

constexpr std::string_view kClear = "\x1b[0m\x1b[H\x1b[2J";

Screen Blank() { return Screen{}; }

void Put(Screen& screen, int row, int column, std::uint8_t character, int foreground = 7,
         int background = 0) {
  screen.cells[row - 1][column - 1] = Cell{character, static_cast<std::uint8_t>(foreground),
                                           static_cast<std::uint8_t>(background)};
}

TEST(ScreenPainter, FirstPictureClearsAndDrawsEveryCell) {
  ScreenPainter painter;
  Screen screen = Blank();
  Put(screen, 1, 1, 0x01);
  Put(screen, 25, 80, 0xDB);
  const std::string out = painter.Paint(screen);
  ASSERT_TRUE(out.starts_with(kClear));
  EXPECT_NE(out.find("\x1b[37;40m\xE2\x98\xBA"), std::string::npos);  // ☺ in grey on black
  EXPECT_NE(out.find("\x1b[25;1H"), std::string::npos);  // each row placed, no wrapping relied on
  EXPECT_TRUE(out.ends_with("\xE2\x96\x88\x1b[1;1H"));  // █ in the last cell, cursor home
}

TEST(ScreenPainter, SendsOnlyWhatChanged) {
  ScreenPainter painter;
  Screen screen = Blank();
  painter.Paint(screen);
  EXPECT_EQ(painter.Paint(screen), "");

  Put(screen, 5, 10, 0xDB, 14, 4);
  EXPECT_EQ(painter.Paint(screen), "\x1b[5;10H\x1b[93;41m\xE2\x96\x88\x1b[1;1H");

  // A run of changed cells in the colours already in use: one move, no colour.
  Put(screen, 5, 11, 'b', 14, 4);
  Put(screen, 5, 12, 'c', 14, 4);
  screen.cursorRow = 5;
  screen.cursorColumn = 13;
  EXPECT_EQ(painter.Paint(screen), "\x1b[5;11Hbc");

  // The cursor alone moves.
  screen.cursorRow = 24;
  EXPECT_EQ(painter.Paint(screen), "\x1b[24;13H");
}

TEST(ScreenPainter, PlacesTheCursorAgainAfterTheLastColumn) {
  ScreenPainter painter;
  Screen screen = Blank();
  painter.Paint(screen);
  Put(screen, 2, 80, 'x');
  Put(screen, 3, 1, 'y');
  EXPECT_EQ(painter.Paint(screen), "\x1b[2;80Hx\x1b[3;1Hy\x1b[1;1H");
}

// A row is compared a word at a time, and most cells lie across two words: a
// change in any byte of any cell is painted, and no other cell with it.
TEST(ScreenPainter, FindsAChangeInAnyByteOfAnyCell) {
  ScreenPainter painter;
  Screen screen = Blank();
  painter.Paint(screen);
  for (int column = 1; column <= Screen::kColumns; ++column) {
    for (int part = 0; part < 3; ++part) {
      SCOPED_TRACE("column " + std::to_string(column) + ", byte " + std::to_string(part));
      Cell& cell = screen.cells[4][static_cast<std::size_t>(column - 1)];
      if (part == 0) cell.character = 'a';
      if (part == 1) cell.foreground = 12;
      if (part == 2) cell.background = 3;
      screen.changedRows = 1u << 4;
      const std::string out = painter.Paint(screen);
      const std::string move = "\x1b[5;" + std::to_string(column) + "H";
      EXPECT_TRUE(out.starts_with(move)) << out;
      EXPECT_TRUE(out.ends_with("\x1b[1;1H")) << out;
      EXPECT_EQ(out.find('H', move.size()), out.size() - 1) << "one cell painted: " << out;
    }
  }
}

TEST(ScreenPainter, PcColoursInAnsiOrder) {
  struct Case {
    int foreground;
    int background;
    std::string sgr;
  };
  const Case cases[] = {
      {0, 7, "\x1b[30;47m"},  {1, 0, "\x1b[34;40m"},  {2, 0, "\x1b[32;40m"},
      {3, 0, "\x1b[36;40m"},  {4, 1, "\x1b[31;44m"},  {5, 5, "\x1b[35;45m"},
      {6, 6, "\x1b[33;43m"},  {8, 0, "\x1b[90;40m"},  {9, 2, "\x1b[94;42m"},
      {12, 3, "\x1b[91;46m"}, {14, 4, "\x1b[93;41m"}, {15, 0, "\x1b[97;40m"},
  };
  ScreenPainter painter;
  Screen screen = Blank();
  painter.Paint(screen);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sgr);
    Put(screen, 1, 1, 'x', c.foreground, c.background);
    EXPECT_EQ(painter.Paint(screen), c.sgr + "x\x1b[1;1H");
  }
}

TEST(ScreenPainter, InvalidatedPaintsAllAgain) {
  ScreenPainter painter;
  Screen screen = Blank();
  painter.Paint(screen);
  painter.Invalidate();
  const std::string out = painter.Paint(screen);
  EXPECT_TRUE(out.starts_with(kClear));
  EXPECT_GT(out.size(), 2000u);
}

// The rest of the screen from the cursor on is cleared, so the shell's next
// lines never land on the status line and leave pieces of it behind.
TEST(ScreenPainter, FarewellLeavesTheCursorWhereTheGridHasItAndClearsBelow) {
  ScreenPainter painter;
  Screen screen = Blank();
  screen.cursorRow = 10;
  screen.cursorColumn = 5;
  painter.Paint(screen);
  EXPECT_EQ(painter.Farewell(), "\x1b[0m\x1b[10;5H\x1b[J");

  screen.cursorRow = 25;
  painter.Paint(screen);
  EXPECT_EQ(painter.Farewell(), "\x1b[0m\x1b[25;5H\x1b[J\r\n");  // the shell starts below row 25

  painter.SetTerminalSize(24, 80);
  Put(screen, 25, 1, 's');  // a status line: row 1 is the one left out
  screen.cursorRow = 24;
  screen.cursorColumn = 1;
  painter.Paint(screen);
  EXPECT_EQ(painter.Farewell(), "\x1b[0m\x1b[23;1H\x1b[J");  // the status line, row 24, cleared
}

// The setup utility's screens begin on row 1 and leave row 25 free: a
// terminal of 24 rows leaves that row out instead, and every line drawn
// stays in view. Once something is on row 25, or the cursor goes there
// (questions that scroll), row 1 is left out, and back again.
TEST(ScreenPainter, ATerminalOf24RowsLeavesOutAFreeLastRowInstead) {
  ScreenPainter painter;
  painter.SetTerminalSize(24, 80);
  Screen screen = Blank();
  Put(screen, 1, 1, 'h');  // the node editor's header
  Put(screen, 24, 2, 'p');
  screen.cursorRow = 23;
  screen.cursorColumn = 7;
  std::string out = painter.Paint(screen);
  EXPECT_TRUE(out.starts_with(std::string(kClear) + "\x1b[37;40mh")) << "row 1 on top";
  EXPECT_NE(out.find('p'), std::string::npos);
  EXPECT_TRUE(out.ends_with("\x1b[23;7H"));
  Put(screen, 10, 5, 'y');
  EXPECT_EQ(painter.Paint(screen), "\x1b[10;5Hy\x1b[23;7H");
  EXPECT_EQ(painter.Farewell(), "\x1b[0m\x1b[23;7H\x1b[J");

  screen.cursorRow = 25;
  out = painter.Paint(screen);
  EXPECT_TRUE(out.starts_with(kClear)) << "anew, one row up";
  EXPECT_EQ(out.find('h'), std::string::npos);
  EXPECT_NE(out.find('p'), std::string::npos);
  EXPECT_TRUE(out.ends_with("\x1b[24;7H"));
  Put(screen, 10, 5, 'z');
  EXPECT_EQ(painter.Paint(screen), "\x1b[9;5Hz\x1b[24;7H");

  screen.cursorRow = 2;
  EXPECT_TRUE(painter.Paint(screen).starts_with(std::string(kClear) + "\x1b[37;40mh"));
}

TEST(ScreenPainter, ATerminalOf24RowsShowsTheGridWithoutItsFirstRow) {
  ScreenPainter painter;
  painter.SetTerminalSize(24, 80);
  Screen screen = Blank();
  Put(screen, 1, 1, 'a');    // left out
  Put(screen, 2, 1, 'b');    // the terminal's row 1
  Put(screen, 25, 80, 'z');  // the status line, on the terminal's last row
  screen.cursorRow = 24;
  screen.cursorColumn = 3;
  const std::string out = painter.Paint(screen);
  EXPECT_EQ(out.find('a'), std::string::npos);
  EXPECT_TRUE(out.starts_with(std::string(kClear) + "\x1b[37;40mb")) << "row 2 on top";
  EXPECT_EQ(out.find("\x1b[25;"), std::string::npos) << "nothing below the terminal's last row";
  EXPECT_TRUE(out.ends_with("z\x1b[23;3H"));

  Put(screen, 1, 5, 'x');
  EXPECT_EQ(painter.Paint(screen), "") << "a change on the row left out sends nothing";
  Put(screen, 10, 5, 'y');
  EXPECT_EQ(painter.Paint(screen), "\x1b[9;5Hy\x1b[23;3H");

  screen.cursorRow = 25;
  painter.Paint(screen);
  EXPECT_EQ(painter.Farewell(), "\x1b[0m\x1b[24;3H\x1b[J\r\n");
}

TEST(ScreenPainter, ASmallerTerminalShowsANoticeOnItsLastRowUntilItGrows) {
  struct Case {
    int rows;
    int columns;
    std::string notice;
  };
  const Case cases[] = {
      {23, 80, "\x1b[23;1HNatterboard needs a terminal of 80x24 or more (this one is 80x23)"},
      {30, 79, "\x1b[30;1HNatterboard needs a terminal of 80x24 or more (this one is 79x30)"},
      {10, 40, "\x1b[10;1HNatterboard needs a terminal of 80x24 o"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    ScreenPainter painter;
    Screen screen = Blank();
    Put(screen, 5, 5, 'x');
    painter.SetTerminalSize(c.rows, c.columns);
    EXPECT_EQ(painter.Paint(screen), std::string(kClear) + c.notice);
    Put(screen, 6, 6, 'y');
    EXPECT_EQ(painter.Paint(screen), "") << "the notice stays, nothing garbles it";
    EXPECT_EQ(painter.Farewell(), "\x1b[0m\r\n");

    painter.SetTerminalSize(25, 80);  // made big enough again: the whole grid
    const std::string out = painter.Paint(screen);
    EXPECT_TRUE(out.starts_with(kClear));
    EXPECT_GT(out.size(), 2000u);
    EXPECT_NE(out.find('x'), std::string::npos);
    EXPECT_NE(out.find('y'), std::string::npos);
  }
}

TEST(ScreenPainter, ALargerTerminalShowsTheWholeGridAsItIs) {
  ScreenPainter painter;
  painter.SetTerminalSize(50, 132);
  Screen screen = Blank();
  Put(screen, 1, 1, 'a');
  EXPECT_TRUE(painter.Paint(screen).starts_with(std::string(kClear) + "\x1b[37;40ma"));
}

}  // namespace
}  // namespace platform::posix
