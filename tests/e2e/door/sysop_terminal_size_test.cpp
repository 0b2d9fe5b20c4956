// SPDX-License-Identifier: MIT
// The sysop's terminal at sizes other than 80x25: the built door in tmux on
// the demo node at 80x24 (the usual default), made smaller and larger again
// while the visit runs.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/node_dir.h"
#include "tests/e2e/tmux_screen.h"
#include "tests/e2e/wall_screen.h"

namespace e2e {
namespace {

const std::string kNotice = "Natterboard needs a terminal of 80x24 or more";

bool StatusLineOn(const ScreenGrid& screen, int row) {
  return screen.Span(row, 6, 10) == "Fernhollow" && screen.At(row, 1).bg == colour::kRed &&
         screen.At(row, 80).bg == colour::kRed;
}

TEST(E2eSysopTerminalSize, At80x24TheStatusLinePromptAndInputBarStayInView) {
  NodeDir node;
  node.CopyDemo();
  TmuxScreen screen(node.path(), {NatterProgram(), "N0"}, 24, 80);
  ScreenGrid shown(24, 80);
  ASSERT_TRUE(screen.WaitForText(PromptRow("60:30"), kStep, &shown)) << shown.Dump();
  // The grid's row 1 (the banner) is left out: everything else moves up one.
  EXPECT_EQ(shown.FindRow("Natterboard"), 0) << shown.Dump();
  EXPECT_EQ(shown.Row(18), kMenuRow1) << shown.Dump();
  EXPECT_EQ(shown.Row(21), PromptRow("60:30"));
  EXPECT_TRUE(StatusLineOn(shown, 24)) << shown.Dump();

  screen.Type("1");
  ASSERT_TRUE(screen.WaitForText("->▐", kStep, &shown)) << shown.Dump();
  screen.Type("small screen");
  ASSERT_TRUE(screen.WaitForText("->small screen▐", kStep, &shown)) << shown.Dump();
  EXPECT_EQ(shown.Row(22), kAskRow);
  ExpectInputBar(shown, 23, "small screen");
  EXPECT_TRUE(StatusLineOn(shown, 24)) << shown.Dump();

  // Narrower than 80 columns: one notice on the last row, nothing garbled.
  screen.Resize(24, 70);
  ASSERT_TRUE(screen.WaitFor([](const ScreenGrid& s) { return s.Row(24).starts_with(kNotice); },
                             kStep, &shown))
      << shown.Dump();
  for (int row = 1; row < 24; ++row) EXPECT_EQ(shown.Row(row), "") << shown.Dump();

  // Big enough again: the whole screen is redrawn, the line typed so far kept.
  screen.Resize(25, 80);
  ASSERT_TRUE(
      screen.WaitFor([](const ScreenGrid& s) { return StatusLineOn(s, 25); }, kStep, &shown))
      << shown.Dump();
  EXPECT_EQ(shown.FindRow("Natterboard"), 1) << shown.Dump();
  ExpectInputBar(shown, 24, "small screen");

  screen.Press("Enter");
  const ExitStatus status = screen.WaitForExit(kStep);
  EXPECT_TRUE(status.IsExit(0)) << status.Describe();
  EXPECT_EQ(RecordOf(node.Read("CONVERS.TXT"), 16), Record(EntryText("small screen")));
}

}  // namespace
}  // namespace e2e
