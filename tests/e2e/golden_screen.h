// SPDX-License-Identifier: MIT
// Whole-screen goldens: 80x25 screens kept as text files in
// tests/fixtures/screens/, one line per row with its trailing blanks removed,
// so that a change to anything a screen shows is seen in review.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/screen_grid.h"

namespace e2e {

// The rows of the golden screen `name` ("fresh_demo_wall"); empty when the
// file cannot be read.
std::vector<std::string> GoldenScreen(std::string_view name);

// Checks every row of `screen` against the golden screen `name`.
void ExpectGoldenScreen(const ScreenGrid& screen, std::string_view name);

}  // namespace e2e
