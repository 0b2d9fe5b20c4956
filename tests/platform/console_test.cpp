// SPDX-License-Identifier: MIT
#include "platform/console.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/fakes/fake_host.h"

namespace {

using platform::Console;

class ConsoleTest : public ::testing::Test {
 protected:
  fakes::FakeDisplay display;
  Console console{display};

  // Fills every row with its own letter, so scrolls can be followed; rows 24
  // and 25 stop short of their last cell, which would scroll.
  void FillRows() {
    for (int row = 1; row <= 25; ++row) {
      console.SetCursor(row, 1);
      console.Print(std::string(row >= 24 ? 79 : 80, static_cast<char>('A' + row - 1)));
    }
  }
  std::string Row(char letter, int count = 80) {
    return std::string(static_cast<std::size_t>(count), letter);
  }
};

TEST_F(ConsoleTest, PrintsInTheCurrentColourAndWrapsAfterColumn80) {
  console.SetColour(14, 1);
  console.SetCursor(3, 79);
  console.Print("xyz");
  EXPECT_EQ(console.RowText(3).substr(78), "xy");
  EXPECT_EQ(console.RowText(4)[0], 'z');
  EXPECT_EQ(console.View().At(4, 1), (platform::Cell{'z', 14, 1}));
  EXPECT_EQ(console.View().At(4, 2), (platform::Cell{' ', 7, 0}));
  EXPECT_EQ(console.Row(), 4);
  EXPECT_EQ(console.Column(), 2);
}

TEST_F(ConsoleTest, CarriageReturnStartsTheNextRowAndOtherControlsAreGlyphs) {
  console.SetCursor(5, 10);
  console.Print("a\rb\n\x07");
  EXPECT_EQ(console.RowText(5).substr(9, 1), "a");
  EXPECT_EQ(console.RowText(6).substr(0, 3), "b\n\x07");
  EXPECT_EQ(console.Row(), 6);
  EXPECT_EQ(console.Column(), 4);
}

TEST_F(ConsoleTest, TheDoorsTextAreaScrollsAndRow25Stays) {
  console.SetTextArea(24);
  FillRows();
  console.SetColour(7, 4);
  console.SetCursor(24, 80);
  console.Print("!");  // the last cell of the area: the area scrolls up
  EXPECT_EQ(console.RowText(1), Row('B'));
  EXPECT_EQ(console.RowText(23), Row('X', 79) + "!");
  EXPECT_EQ(console.RowText(24), Row(' '));
  EXPECT_EQ(console.View().At(24, 1).background, 4);  // blank row in the current colour
  EXPECT_EQ(console.RowText(25), Row('Y', 79) + " ");
  EXPECT_EQ(console.Row(), 24);
  EXPECT_EQ(console.Column(), 1);
  console.Clear();
  EXPECT_EQ(console.RowText(1), Row(' '));
  EXPECT_EQ(console.RowText(24), Row(' '));
  EXPECT_EQ(console.View().At(24, 80), (platform::Cell{' ', 7, 4}));  // in the current colour
  EXPECT_EQ(console.RowText(25), Row('Y', 79) + " ");
}

TEST_F(ConsoleTest, PrintingOnRow25BelowTheAreaNeverScrolls) {
  console.SetTextArea(24);
  FillRows();
  console.SetCursor(25, 79);
  console.Print("123\r");
  EXPECT_EQ(console.RowText(1), Row('A'));
  EXPECT_EQ(console.RowText(25), Row('Y', 78) + "13");  // stops at column 80
  EXPECT_EQ(console.Row(), 25);
  EXPECT_EQ(console.Column(), 1);
}

TEST_F(ConsoleTest, TheWholeScreenScrollsWhenTheAreaIs25Rows) {
  FillRows();
  console.SetCursor(25, 80);
  console.Print("!");
  EXPECT_EQ(console.RowText(1), Row('B'));
  EXPECT_EQ(console.RowText(24), Row('Y', 79) + "!");
  EXPECT_EQ(console.RowText(25), Row(' '));
  EXPECT_EQ(console.Row(), 25);
}

// Print puts a row's bytes on it together: it must end exactly where
// printing them one by one ends, wherever it starts and however the bytes
// fall around the row's end, CRs and the text area's last row.
TEST(ConsolePrint, ARunEndsAsBytesPrintedOneByOne) {
  std::mt19937 random(20250101);
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE(round);
    fakes::FakeDisplay display;
    Console whole{display};
    Console single{display};
    const int area = random() % 2 == 0 ? 24 : 25;
    const int row = static_cast<int>(random() % 25) + 1;
    const int column = static_cast<int>(random() % 80) + 1;
    const int colour = static_cast<int>(random() % 16);
    std::string bytes(random() % 200, ' ');
    for (char& byte : bytes)
      byte = random() % 30 == 0 ? '\r' : static_cast<char>('a' + random() % 26);
    for (Console* console : {&whole, &single}) {
      console->SetTextArea(area);
      console->SetColour(colour, colour / 2);
      console->SetCursor(row, column);
      console->StartDisplay();  // renders, so only rows printed on count as changed
    }
    whole.Print(bytes);
    for (char byte : bytes) single.PrintByte(static_cast<unsigned char>(byte));
    ASSERT_TRUE(whole.View().cells == single.View().cells);
    ASSERT_EQ(whole.View().changedRows, single.View().changedRows);
    ASSERT_EQ(whole.Row(), single.Row());
    ASSERT_EQ(whole.Column(), single.Column());
  }
}

TEST_F(ConsoleTest, TheCursorIsClampedToTheScreen) {
  struct Case {
    int row, column, expectedRow, expectedColumn;
  };
  const Case cases[] = {{0, 0, 1, 1}, {-5, 90, 1, 80}, {26, 40, 25, 40}, {12, 81, 12, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
    console.SetCursor(c.row, c.column);
    EXPECT_EQ(console.Row(), c.expectedRow);
    EXPECT_EQ(console.Column(), c.expectedColumn);
  }
}

}  // namespace
