// SPDX-License-Identifier: MIT
// The golden of the hostile wall is the real door's local screen of it, and
// natterwall list shows the same rows on a terminal and through a pipe.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/golden_screen.h"
#include "tests/e2e/node_dir.h"
#include "tests/e2e/tmux_screen.h"
#include "tests/e2e/wall/wall_rig.h"
#include "tests/e2e/wall_screen.h"

namespace {

using e2e::ScreenGrid;

// The numbers list puts before the rows of the hostile wall: each entry's on
// the row its heading began, the newest (1) right after the cut sequence
// that swallowed its line end.
std::string Gutter(int row) {
  if (row == 16) return "1 ";
  if (row % 2 == 1 && row <= 15) return std::to_string(9 - (row - 1) / 2) + " ";
  return "  ";
}

void ExpectSameCells(const ScreenGrid& screen, const ScreenGrid& golden, int firstRow,
                     int lastRow) {
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = 1; column <= 80; ++column) {
      wallrig::ExpectCellAs(screen.At(row, column), golden.At(row, column), row, column);
    }
  }
}

TEST(HostileWallGolden, IsTheDoorsLocalScreen) {
  e2e::NodeDir node;
  node.CopyDemo();
  node.Write("CONVERS.TXT", wallrig::HostileWall());
  e2e::TmuxScreen screen(node.path(), {e2e::NatterProgram(), "N0"});
  ScreenGrid shown(25, 80);
  ASSERT_TRUE(screen.WaitForText(e2e::PromptRow("60:30"), e2e::kStep, &shown)) << shown.Dump();
  const ScreenGrid golden = wallrig::HostileGolden();
  screen.ExpectSoon([&](const ScreenGrid& s) { ExpectSameCells(s, golden, 1, 25); }, e2e::kStep,
                    &shown);
  if (const char* out = std::getenv("NATTER_WRITE_GOLDEN")) {
    std::ofstream rows(std::string(out) + "/hostile_wall.txt");
    for (int row = 1; row <= 25; ++row) rows << shown.Row(row) << "\n";
    std::ofstream(std::string(out) + "/hostile_wall.colours") << wallrig::ColourRows(shown);
  }
  screen.Type("q");
  EXPECT_TRUE(screen.WaitForExit(e2e::kStep).IsExit(0));
}

TEST(NatterwallList, ATerminalShowsTheDoorsRowsInTheirColours) {
  e2e::NodeDir node;
  node.Write("CONVERS.TXT", wallrig::HostileWall());
  // Wide enough for a whole row of 80 cells after the numbers.
  e2e::TmuxScreen screen(node.path(), {wallrig::NatterwallProgram(), "--dir", ".", "list"}, 25, 90);
  ASSERT_TRUE(screen.WaitForExit(e2e::kStep).IsExit(0));
  ScreenGrid shown(25, 80);
  const ScreenGrid golden = wallrig::HostileGolden();
  // The sixteen rows under the banner, two columns right for the numbers.
  screen.ExpectSoon(
      [&](const ScreenGrid& s) {
        for (int row = 3; row <= 18; ++row) {
          EXPECT_EQ(s.Span(row - 2, 1, 2), Gutter(row)) << "row " << row;
          for (int column = 1; column <= 78; ++column) {
            wallrig::ExpectCellAs(s.At(row - 2, column + 2), golden.At(row, column), row, column);
          }
        }
      },
      e2e::kStep, &shown);
}

TEST(NatterwallList, PipedItIsPlainTextNumbered) {
  e2e::NodeDir node;
  node.Write("CONVERS.TXT", wallrig::HostileWall());
  int status = -1;
  const std::string out = wallrig::Natterwall({"--dir", node.path(), "list"}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  const std::vector<std::string> golden = e2e::GoldenScreen("hostile_wall");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find('\n', at);
    lines.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 16u);
  for (int row = 3; row <= 18; ++row) {
    std::string want = Gutter(row) + golden[static_cast<std::size_t>(row - 1)];
    while (!want.empty() && want.back() == ' ') want.pop_back();
    EXPECT_EQ(lines[static_cast<std::size_t>(row - 3)], want);
  }
}

}  // namespace
