// SPDX-License-Identifier: MIT
#include "tests/e2e/screen_grid.h"

#include <gtest/gtest-spi.h>

#include <cstddef>

#include "platform/colour_order.h"

namespace e2e {

// Stores a terminal screen as a flat row of cells and turns it into text that tests can search and
// print. Span gathers glyphs through At, Row trims what Span gives, and FindRow and Dump work on
// those trimmed rows. ChecksPass tries expectations on such a grid without failing the running
// test.
int PcColourOfAnsi(int ansiIndex) {
  if (ansiIndex < 0 || ansiIndex > 15) return colour::kDefault;
  return platform::PcColourOfAnsi(ansiIndex) + (ansiIndex >= 8 ? 8 : 0);
}

ScreenGrid::ScreenGrid(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

Cell& ScreenGrid::At(int row, int column) {
  // Row 2, column 1 of an 80-column grid is cell 80. at() throws for an index outside the vector,
  // but column 81 of row 1 lands on that same cell.
  return cells_.at(static_cast<std::size_t>((row - 1) * columns_ + column - 1));
}

const Cell& ScreenGrid::At(int row, int column) const {
  return cells_.at(static_cast<std::size_t>((row - 1) * columns_ + column - 1));
}

std::string ScreenGrid::Span(int row, int column, int length) const {
  std::string text;
  for (int c = column; c < column + length && c <= columns_; ++c) text += At(row, c).glyph;
  return text;
}

std::string ScreenGrid::Row(int row) const {
  std::string text = Span(row, 1, columns_);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int ScreenGrid::FindRow(const std::string& text) const {
  for (int r = 1; r <= rows_; ++r) {
    if (Row(r).find(text) != std::string::npos) return r;
  }
  return 0;
}

std::string ScreenGrid::Dump() const {
  std::string text;
  for (int r = 1; r <= rows_; ++r) {
    if (r < 10) text += ' ';
    text += std::to_string(r);
    text += '|';
    text += Row(r);
    text += '\n';
  }
  return text;
}

bool ChecksPass(const ScreenChecks& checks, const ScreenGrid& screen) {
  ::testing::TestPartResultArray failures;
  {
    // While this object lives, failures raised on this thread go into `failures`; its scope must
    // close before the results are judged.
    const ::testing::ScopedFakeTestPartResultReporter quiet(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    checks(screen);
  }
  for (int i = 0; i < failures.size(); ++i) {
    if (failures.GetTestPartResult(i).failed()) return false;
  }
  return true;
}

}  // namespace e2e
