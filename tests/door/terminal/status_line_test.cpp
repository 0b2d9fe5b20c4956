// SPDX-License-Identifier: MIT
#include "door/terminal/status_line.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "tests/door/terminal/door_rig.h"

namespace {

using terminal_test::DoorRig;

// Pins the status line from its parts up to the whole frame. Tables of exact strings cover FitText
// and StripColourCodes, while the DrawFrame tests set door.state on a rig, draw once and then read
// the local console. Where Remote() was called first, they also compare the bytes the caller
// received, which keeps the two sides of the output apart.
TEST(StatusLine, FitTextCutsOrFillsToTheWidth) {
  struct Case {
    std::string text;
    int width;
    std::string fitted;
  };
  const Case cases[] = {{"abc", 5, "abc  "},  {"", 16, std::string(16, ' ')}, {"abc", 0, ""},
                        {"abcdef", 3, "abc"}, {"exact", 5, "exact"},          {"abc", -2, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + "/" + std::to_string(c.width));
    EXPECT_EQ(FitText(c.text, c.width), c.fitted);
  }
}

TEST(StatusLine, StripColourCodesMarksFromTheOriginalText) {
  struct Case {
    std::string text;
    std::string stripped;
  };
  // Results are the text plus one blank, less the asterisk and less each backquote with the
  // character after it. In "``1X" both backquotes count, as marks are found before anything is
  // cut: the first takes the second, the second takes the 1, and "X " is left.
  const Case cases[] = {
      {"Fernhollow", "Fernhollow "},
      {"abc`", "abc"},
      {"a*b", "ab "},
      {"``1X", "X "},
      {"`1Hi", "Hi "},
      {"", " "},
      {"`", ""},
      {"x`$y", "xy "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StripColourCodes(c.text), c.stripped);
  }
}

// Row 25 as the status line table lays it out.
std::string StatusRow(const std::string& name22) {
  // name22 must already be 22 characters wide: 5 + 16 + 2 + 22 + 3 + 28 + 4 makes 80.
  return std::string(5, ' ') + "Fernhollow      " + "\xb3 " + name22 + " \xb3 " +
         "^T = Chat                   " + std::string(4, ' ');
}

struct FrameRig : DoorRig {
  FrameRig() {
    // StatusRow spells this name out, so the two must change together.
    door.state.bbsName = "Fernhollow";
    door.state.statusLineOn = 1;
    door.state.callerName = "Ada Lovelace";
  }
};

TEST(DrawFrame, CallerGetsColourClearAndHomeAndNothingOfTheStatusLine) {
  FrameRig rig;
  rig.Remote();
  rig.Console().Print("old text");
  DrawFrame(rig.door);
  // An exact match, so a single status line byte sent to the caller fails the test.
  EXPECT_EQ(rig.Received(), "\x1b[0;37;40m\x1b[2J\x1b[1;1H");
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(rig.Console().RowText(row), std::string(80, ' '));
  EXPECT_EQ(rig.Console().Row(), 1);
  EXPECT_EQ(rig.Console().Column(), 1);
  EXPECT_EQ(rig.Console().Foreground(), 7);
  EXPECT_EQ(rig.Console().Background(), 0);
}

TEST(DrawFrame, StatusLineTextAndColours) {
  FrameRig rig;
  DrawFrame(rig.door);
  const std::string row = rig.Console().RowText(25);
  ASSERT_EQ(row.size(), 80u);
  EXPECT_EQ(row, StatusRow("Ada Lovelace          "));
  struct Span {
    int first, last, foreground;
  };
  // Both ends are inclusive, and the spans join up to cover columns 1 to 80 without a gap.
  const Span spans[] = {{1, 5, 12},  {6, 21, 10},  {22, 23, 0}, {24, 45, 10},
                        {46, 48, 0}, {49, 76, 14}, {77, 80, 12}};
  for (const Span& span : spans) {
    for (int column = span.first; column <= span.last; ++column) {
      SCOPED_TRACE(column);
      EXPECT_EQ(rig.Cell(25, column).foreground, span.foreground);
      EXPECT_EQ(rig.Cell(25, column).background, 4);
    }
  }
  // Printing to column 80 of row 25 did not scroll the text area.
  EXPECT_EQ(rig.Console().RowText(24), std::string(80, ' '));
}

TEST(DrawFrame, CallerNameIsCutButKeepsItsColourCodes) {
  struct Case {
    std::string name;
    std::string shown;
  };
  // The cut counts every character, colour codes included: 30 letters stop at V, the 22nd, and the
  // 12 characters of "`4Red`%Baron" get 10 blanks.
  const Case cases[] = {{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcd", "ABCDEFGHIJKLMNOPQRSTUV"},
                        {"`4Red`%Baron", "`4Red`%Baron          "},
                        {"", std::string(22, ' ')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameRig rig;
    rig.door.state.callerName = c.name;
    DrawFrame(rig.door);
    EXPECT_EQ(rig.Console().RowText(25), StatusRow(c.shown));
  }
}

TEST(DrawFrame, NoStatusLineWhenItIsOff) {
  FrameRig rig;
  rig.Remote();
  rig.door.state.statusLineOn = 0;
  DrawFrame(rig.door);
  // Without a status line the cursor is not sent home after the clear.
  EXPECT_EQ(rig.Received(), "\x1b[0;37;40m\x1b[2J");
  EXPECT_EQ(rig.Console().RowText(25), std::string(80, ' '));
}

TEST(DrawFrame, LostCarrierEndsTheRunBeforeAnythingIsCleared) {
  FrameRig rig;
  rig.Remote();
  rig.Console().Print("old text");
  rig.HangUp();
  EXPECT_THROW(DrawFrame(rig.door), fakes::ProgramEnded);
  EXPECT_EQ(rig.Received(), "");
  EXPECT_EQ(rig.Console().RowText(1).substr(0, 8), "old text");
}

}  // namespace
