// SPDX-License-Identifier: MIT
// The built setup utility at the sysop's terminal: nattersetup run in tmux
// (80x25) in a fresh node directory, its screen read back with colours, its
// files read from the directory it wrote them in.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/node_dir.h"
#include "tests/e2e/screen_grid.h"
#include "tests/e2e/tmux_screen.h"

namespace setup_e2e {

using e2e::ScreenGrid;

// The paths of the built programs, given by the build.
std::string SetupProgram();
std::string DoorProgram();

// Seconds allowed for one screen to appear: far more than it takes on a
// loaded machine, and spent only when the screen never comes.
constexpr double kStep = 15;

// PC colour numbers as the utility sets them.
namespace pc {
constexpr int kBlack = 0, kGreen = 2, kCyan = 3, kRed = 4, kBrown = 6, kLightBlue = 9;
constexpr int kLightGreen = 10, kLightCyan = 11, kLightRed = 12, kLightMagenta = 13;
constexpr int kYellow = 14, kWhite = 15;
}  // namespace pc

// A text file's bytes: every line followed by CR LF.
using fixtures::Lines;

// The link file with every serial setting at its default: drop-file
// location, then the five field maps, then N81 0 3 1 1 0.
std::vector<std::string> DefaultLinkLines(const std::string& location,
                                          const std::vector<std::string>& maps);

// `text` centred on the 80-column row, as the utility's titles stand.
std::string Centred(const std::string& text);

// Checks that `text` stands at `row` from `column` on and that each of its
// non-blank cells is drawn in foreground `fg`.
void ExpectText(const ScreenGrid& screen, int row, int column, std::string_view text, int fg);
// Checks rows `first` to the last row are empty.
void ExpectBlankFrom(const ScreenGrid& screen, int first);

// What a process has used so far, from /proc.
struct ProcessUse {
  long long bytesWritten = 0;  // wchar: every byte passed to write()
  double cpuSeconds = 0;       // user and system time
};
std::optional<ProcessUse> UseOf(pid_t pid);

class SetupE2eTest : public ::testing::Test {
 public:
  // Starts nattersetup in the node directory, on a terminal of `rows` rows.
  void Start(int rows = 25);
  // Starts the door in the node directory with `arguments`.
  void StartDoor(const std::vector<std::string>& arguments);

  // Waits for `text` on any row. The last screen seen goes to `shown`.
  ::testing::AssertionResult Await(const std::string& text, ScreenGrid* shown = nullptr);
  // Waits for row `row` to read `text` (trailing blanks aside); row 0 stands
  // for any row.
  ::testing::AssertionResult AwaitRow(int row, const std::string& text,
                                      ScreenGrid* shown = nullptr);
  // Waits for the Configuration Menu with its marker on item (A).
  ::testing::AssertionResult AwaitMainMenu(ScreenGrid* shown = nullptr);
  // Waits for a question on `row` ending with the cursor just behind it, the
  // trailing blank included.
  ::testing::AssertionResult AwaitQuestion(int row, const std::string& question,
                                           ScreenGrid* shown = nullptr);
  // Waits for the program to end with exit status `code`.
  ::testing::AssertionResult Exits(int code);

  void Type(std::string_view text) {
    if (!text.empty()) screen_->Type(text);
  }
  void Press(std::string_view key) { screen_->Press(key); }
  // Presses Enter `times` times.
  void Enters(int times);

  // The terminal's cursor, counted from 1 as the utility counts.
  std::pair<int, int> Cursor();
  // The words of `stty -a` for the pane's terminal ("icanon", "-echo", ...).
  std::set<std::string> TerminalModes();
  // The id of the program that the pane runs, 0 when it has ended.
  pid_t ProgramPid();

 protected:
  e2e::NodeDir dir_;
  std::unique_ptr<e2e::TmuxScreen> screen_;
};

}  // namespace setup_e2e
