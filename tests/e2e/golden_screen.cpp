// SPDX-License-Identifier: MIT
#include "tests/e2e/golden_screen.h"

#include <gtest/gtest.h>

#include <fstream>

namespace e2e {

// A file that fails to open makes the first getline fail, so the result is empty. Blank lines stay
// as empty rows, and a newline ending the last line adds none.
std::vector<std::string> GoldenScreen(std::string_view name) {
  std::ifstream file(std::string(NATTER_SCREENS_DIRECTORY) + "/" + std::string(name) + ".txt");
  std::vector<std::string> rows;
  for (std::string row; std::getline(file, row);) rows.push_back(row);
  return rows;
}

void ExpectGoldenScreen(const ScreenGrid& screen, std::string_view name) {
  const std::vector<std::string> golden = GoldenScreen(name);
  // Must come before the loop, which indexes golden by the screen's row count; an unreadable file
  // stops here with size 0.
  ASSERT_EQ(golden.size(), static_cast<std::size_t>(screen.rows())) << "golden screen " << name;
  for (int row = 1; row <= screen.rows(); ++row) {
    // Screen rows count from 1 and the vector from 0, so row 25 is compared with golden[24].
    EXPECT_EQ(screen.Row(row), golden[static_cast<std::size_t>(row - 1)])
        << "row " << row << " of golden screen " << name << "\n"
        << screen.Dump();
  }
}

}  // namespace e2e
