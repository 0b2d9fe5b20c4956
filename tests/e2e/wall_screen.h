// SPDX-License-Identifier: MIT
// What a visit shows, the same on the caller's screen and the sysop's: the
// door's own texts, and checks of a screen that shows the wall.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/screen_grid.h"

namespace e2e {

// Seconds allowed for one step of a visit: far more than a step takes on a
// loaded machine, and spent only when the step never comes.
constexpr double kStep = 15;

// The screen rows the door prints, as UTF-8 without trailing blanks.
std::string BannerRow();
constexpr std::string_view kMenuRow1 =
    "  (1)Say      (2)Add      (3)Reply      (4)Ask      (5)Laught";
constexpr std::string_view kMenuRow2 = "  (6)Cry      (7)Smile    (8)Wink       (9)Scream   (Q)uit";
constexpr std::string_view kAskRow = " What do you wish to say?";
constexpr std::string_view kTellMeMore = " Tell me more!!!.";
std::string PromptRow(std::string_view time);

// The heading record text of an entry made with action key `key` ("1" to "9").
std::string Heading(std::string_view name, char key);
// The text record of an entry.
std::string EntryText(std::string_view line);

// Checks a screen that shows the banner on row `top`, the sixteen wall rows
// `wall` below it (UTF-8, trailing blanks removed), the menu and the prompt
// with `time`, each in the door's colours.
void ExpectWallScreen(const ScreenGrid& screen, int top, const std::vector<std::string>& wall,
                      std::string_view time);

// Checks the input bar on `row`: "->" and then 74 cells of bright white on
// red, starting with `typed` and the cursor block.
void ExpectInputBar(const ScreenGrid& screen, int row, std::string_view typed);

}  // namespace e2e
