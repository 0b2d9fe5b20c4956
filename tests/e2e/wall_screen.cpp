// SPDX-License-Identifier: MIT
#include "tests/e2e/wall_screen.h"

#include <gtest/gtest.h>

namespace e2e {

namespace {

std::string Verb(char key) {
  switch (key) {
    case '1':
      return "`%says";
    case '2':
      return "`%adds";
    case '3':
      return "`%replies";
    case '4':
      return "`%asks";
    case '5':
      return "`$laughts";
    case '6':
      return "`1cries";
    case '7':
      return "`@smiles";
    case '8':
      return "`0winks";
    default:
      return "`4screams";
  }
}

// The foreground of the cell at `column` of `row`, with the row for context.
void ExpectFg(const ScreenGrid& screen, int row, int column, int fg) {
  EXPECT_EQ(screen.At(row, column).fg, fg)
      << "row " << row << " column " << column << " '" << screen.At(row, column).glyph << "' in "
      << screen.Row(row);
}

}  // namespace

std::string BannerRow() {
  return std::string(22, ' ') + "░▒▓█ Natterboard █▓▒░";
}

std::string PromptRow(std::string_view time) {
  return " Minutes Left: " + std::string(time) + "  Enter Your Choice:";
}

std::string Heading(std::string_view name, char key) {
  return "`%" + std::string(name) + " " + Verb(key);
}

std::string EntryText(std::string_view line) {
  return "`0" + std::string(line);
}

void ExpectWallScreen(const ScreenGrid& screen, int top, const std::vector<std::string>& wall,
                      std::string_view time) {
  SCOPED_TRACE(screen.Dump());
  // The banner: blocks in blue, the name in bright white.
  EXPECT_EQ(screen.Row(top), BannerRow());
  for (int column : {23, 26, 40, 43}) ExpectFg(screen, top, column, colour::kBlue);
  for (int column : {28, 38}) ExpectFg(screen, top, column, colour::kWhite);
  EXPECT_EQ(screen.Row(top + 1), "");
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(screen.Row(top + 2 + r), wall.at(static_cast<std::size_t>(r)))
        << "wall row " << r + 1;
  }
  // The menu: brackets light blue, keys light cyan, words light green, and
  // the quit key light red before its word in red.
  EXPECT_EQ(screen.Row(top + 18), kMenuRow1);
  EXPECT_EQ(screen.Row(top + 19), kMenuRow2);
  ExpectFg(screen, top + 18, 3, colour::kLightBlue);
  ExpectFg(screen, top + 18, 4, colour::kLightCyan);
  ExpectFg(screen, top + 18, 6, colour::kLightGreen);
  const int quit = static_cast<int>(kMenuRow2.find("(Q)")) + 1;
  ExpectFg(screen, top + 19, quit + 1, colour::kLightRed);
  ExpectFg(screen, top + 19, quit + 3, colour::kRed);
  // The prompt, one empty row below the menu.
  EXPECT_EQ(screen.Row(top + 20), "");
  EXPECT_EQ(screen.Row(top + 21), PromptRow(time));
  ExpectFg(screen, top + 21, 2, colour::kLightCyan);
  ExpectFg(screen, top + 21, 16, colour::kLightBlue);
  ExpectFg(screen, top + 21, 23, colour::kLightBlue);
}

void ExpectInputBar(const ScreenGrid& screen, int row, std::string_view typed) {
  SCOPED_TRACE(screen.Dump());
  EXPECT_EQ(screen.Row(row), "->" + std::string(typed) + "▐");
  ExpectFg(screen, row, 1, 8);  // the arrow in dark grey
  const int length = static_cast<int>(typed.size());
  for (int column = 3; column <= 76; ++column) {
    EXPECT_EQ(screen.At(row, column).bg, colour::kRed) << "bar column " << column;
    if (column <= 3 + length) ExpectFg(screen, row, column, colour::kWhite);
  }
  EXPECT_NE(screen.At(row, 77).bg, colour::kRed) << "the bar is 74 cells long";
}

}  // namespace e2e
