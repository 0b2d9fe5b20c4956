// SPDX-License-Identifier: MIT
#include "door/terminal/ansi_sequences.h"

#include <gtest/gtest.h>

#include "tests/door/terminal/door_rig.h"

namespace {

using terminal_test::DoorRig;
using terminal_test::Visible;

// Checks how SetColour and MoveCursor turn numbers into escape sequences. A test builds a fresh
// DoorRig, connects the caller with Remote(), makes the call, then reads the same result in two
// places: the bytes the caller received and the state of the local console. The hang-up tests
// expect ProgramEnded and check that the failed call left no trace.
TEST(SetColour, SendsAttributeForegroundAndBackground) {
  struct Case {
    int foreground;
    int background;
    std::string sequence;
    int localForeground;  // what the local interpreter makes of it
    int localBackground;
  };
  // Colour numbers and ANSI codes order blue and red differently, so 1 gives 34 and 4 gives 31.
  // From 8 up, attribute 1 is added to the colour eight lower: 12 is 4 + 8, sent as 1;31. The last
  // rows cover numbers out of range, which fall back to black: foreground 16 or -1 gives 30,
  // background 9 or -3 gives 40.
  const Case cases[] = {
      {1, 0, "\x1b[0;34;40m", 1, 0},   {2, 0, "\x1b[0;32;40m", 2, 0},
      {3, 0, "\x1b[0;36;40m", 3, 0},   {4, 0, "\x1b[0;31;40m", 4, 0},
      {5, 0, "\x1b[0;35;40m", 5, 0},   {6, 0, "\x1b[0;33;40m", 6, 0},
      {7, 0, "\x1b[0;37;40m", 7, 0},   {8, 7, "\x1b[1;30;47m", 8, 7},
      {9, 1, "\x1b[1;34;44m", 9, 1},   {10, 2, "\x1b[1;32;42m", 10, 2},
      {11, 3, "\x1b[1;36;46m", 11, 3}, {12, 0, "\x1b[1;31;40m", 12, 0},
      {13, 5, "\x1b[1;35;45m", 13, 5}, {14, 6, "\x1b[1;33;43m", 14, 6},
      {15, 4, "\x1b[1;37;41m", 15, 4}, {0, 0, "\x1b[0;30;40m", 0, 0},
      {16, 0, "\x1b[0;30;40m", 0, 0},  {-1, 0, "\x1b[0;30;40m", 0, 0},
      {7, 9, "\x1b[0;37;40m", 7, 0},   {7, -3, "\x1b[0;37;40m", 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.sequence));
    DoorRig rig;
    rig.Remote();
    SetColour(rig.door, c.foreground, c.background, false);
    EXPECT_EQ(rig.Received(), c.sequence);
    EXPECT_EQ(rig.door.state.lastColour, c.sequence);
    EXPECT_EQ(rig.Console().Foreground(), c.localForeground);
    EXPECT_EQ(rig.Console().Background(), c.localBackground);
  }
}

TEST(SetColour, BuildOnlySendsAndShowsNothingButReplacesLastColour) {
  DoorRig rig;
  rig.Remote();
  rig.door.state.lastColour = "old";
  SetColour(rig.door, 12, 4, true);
  EXPECT_EQ(rig.door.state.lastColour, "\x1b[1;31;41m");
  EXPECT_EQ(rig.Received(), "");
  // 7 is the colour the console starts with; an interpreted sequence would have left 12.
  EXPECT_EQ(rig.Console().Foreground(), 7);
}

TEST(SetColour, LostCarrierEndsTheRunBeforeLastColourChanges) {
  DoorRig rig;
  rig.Remote();
  rig.door.state.lastColour = "old";
  rig.HangUp();
  // A build-only call sends nothing, yet it still tests the carrier first.
  EXPECT_THROW(SetColour(rig.door, 12, 0, true), fakes::ProgramEnded);
  EXPECT_EQ(rig.door.state.lastColour, "old");
  EXPECT_EQ(rig.fake.process.exits, 1);
}

TEST(MoveCursor, SendsRowThenColumnInsideTheTextAreaOnly) {
  struct Case {
    int column;
    int row;
    std::string sequence;  // empty: nothing sent, the cursor stays
  };
  // Arguments go column first but the sequence goes row first, so column 5, row 12 becomes 12;5.
  // Row 25 is refused because the text area ends at row 24.
  const Case cases[] = {
      {1, 1, "\x1b[1;1H"},
      {80, 24, "\x1b[24;80H"},
      {5, 12, "\x1b[12;5H"},
      {81, 1, ""},
      {0, 1, ""},
      {1, 0, ""},
      {1, 25, ""},
      {-4, -4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
    DoorRig rig;
    rig.Remote();
    // No case aims at 3,3, so finding the cursor there proves that it did not move.
    rig.Console().SetCursor(3, 3);
    MoveCursor(rig.door, c.column, c.row);
    EXPECT_EQ(rig.Received(), c.sequence);
    const bool moved = !c.sequence.empty();
    EXPECT_EQ(rig.Console().Row(), moved ? c.row : 3);
    EXPECT_EQ(rig.Console().Column(), moved ? c.column : 3);
  }
}

TEST(MoveCursor, LostCarrierEndsTheRunWithNothingSent) {
  DoorRig rig;
  rig.Remote();
  rig.HangUp();
  EXPECT_THROW(MoveCursor(rig.door, 5, 5), fakes::ProgramEnded);
  EXPECT_EQ(rig.Received(), "");
}

}  // namespace
