// SPDX-License-Identifier: MIT
// The wall as natterwall draws it is the door's own local screen of it.
#include "wall/wall_screen.h"

#include <gtest/gtest.h>

#include "tests/door/door_fixture.h"
#include "tests/wall/wall_fixture.h"

namespace {

using walltest::Entry;
using walltest::Wall;

// The door's local screen of `wall` after a visit that quits at the prompt.
platform::Screen DoorScreen(const std::string& wall) {
  // A new fixture for each call, so no screen content or file carries over from one case to the
  // next.
  doortest::DoorFixture f;
  f.Wall() = wall;
  // The key is queued before the visit because Visit runs to its end within the call and nothing
  // could press it later.
  f.fake.Key("Q", 1);
  f.Visit();
  return f.fake.console.View();
}

// The name only labels a failure; the wall holds the raw bytes given to both drawing paths.
struct Case {
  const char* name;
  std::string wall;
};

std::vector<Case> Cases() {
  // Each of the 17 codes is followed by a visible #, so each colour lands on a cell that can be
  // compared. That makes 51 bytes, well inside the 78 that a record shows.
  std::string everyColour;
  for (const char code : std::string("1234567890!@#$%x`"))
    everyColour += std::string("`") + code + "#";
  // Some cases depend on exact lengths. In the one about bytes 79 and 80, the code and 76 equals
  // signs fill 78 bytes, so the clear-screen sequence starts at byte 79 and must have no effect.
  // The control bytes are given with their length, 6, because the fifth is NUL and would end a
  // plain literal.
  return {
      {"an empty wall (never written)", Wall({})},
      {"eight entries", walltest::FullWall()},
      {"every colour code", Wall({Entry("Ann", '5', everyColour), Entry("Bo", '9', "`")})},
      {"box drawing",
       Wall({Entry("Cy", '6', "\xC9\xCD\xCD\xBB \xBA\xB0\xB1\xB2\xDB\xBA \xC8\xCD\xCD\xBC")})},
      {"markup and quotes",
       Wall({Entry("<script>alert(1)</script>", '2', "&amp; \"q\" 'a' <b>bold</b> &lt;")})},
      {"a clear screen and cursor moves",
       Wall({Entry("Di", '1', "first"), Entry("Ed", '3', "\x1b[2Jcleared"),
             Entry("Fay", '4', "\x1b[5;30Hmoved\x1b[2A\x1b[3Cup"),
             Entry("Gus", '7', "ab\bX\ncd")})},
      {"background colours carried on", Wall({Entry("Hal", '8', "\x1b[1;44mblue\x1b[41m"),
                                              AsRecord("no codes") + AsRecord("\x1b[0mreset")})},
      {"bytes 79 and 80 never shown", Wall({AsRecord(std::string(78, '-') + "XY") +
                                            AsRecord("`0" + std::string(76, '=') + "\x1b[2J")})},
      {"a sequence cut at the end of a record",
       Wall({Entry("Ivy", '1', std::string(74, 'z') + "\x1b[1;3")})},
      {"control bytes",
       Wall({Entry("Jo", '1', std::string("\x01\x02\x07\x7f\x00\x0c", 6) + "end")})},
  };
}

TEST(DrawWall, IsTheDoorsLocalScreenOfTheSameWall) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const WallScreen drawn = DrawWall(c.wall);
    const platform::Screen door = DoorScreen(c.wall);
    // The door goes on with its menu where the wall left the cursor.
    for (int row = 1; row < drawn.screen.cursorRow; ++row) {
      for (int column = 1; column <= platform::Screen::kColumns; ++column) {
        const platform::Cell& ours = drawn.screen.At(row, column);
        const platform::Cell& theirs = door.At(row, column);
        // Blank cells are compared too, so a wrong background behind a space is caught. The first
        // difference ends the whole test, later cases included.
        ASSERT_EQ(ours.character, theirs.character) << "row " << row << " column " << column;
        ASSERT_EQ(ours.foreground, theirs.foreground) << "row " << row << " column " << column;
        ASSERT_EQ(ours.background, theirs.background) << "row " << row << " column " << column;
      }
    }
  }
}

TEST(DrawWall, RowsAsTextAndInColour) {
  const WallScreen drawn = DrawWall(Wall({Entry("Ann", '9', "hi \xB0")}));
  EXPECT_EQ(drawn.lastRow, 18);
  // Record i, counted from 0, starts at row 3 + i here, counted from 1: the first at row 3 and the
  // sixteenth at row 18. The only entry takes the last two records, hence rows 17 and 18.
  EXPECT_EQ(drawn.recordRows[0], 3);
  EXPECT_EQ(drawn.recordRows[15], 18);
  // Blanks before the text are kept, while those after it are dropped, which is why an empty row
  // gives an empty string below.
  EXPECT_EQ(RowText(drawn.screen, 1), "                      ░▒▓█ Natterboard █▓▒░");
  EXPECT_EQ(RowText(drawn.screen, 17), "Ann screams");
  EXPECT_EQ(RowText(drawn.screen, 18), "hi ░");
  EXPECT_EQ(RowText(drawn.screen, 16), "");
  // Bright white, then red; light green for the text; reset at the end.
  EXPECT_EQ(RowInColour(drawn.screen, 17), "\x1b[97;40mAnn \x1b[31;40mscreams\x1b[0m");
  EXPECT_EQ(RowInColour(drawn.screen, 18), "\x1b[92;40mhi ░\x1b[0m");
  // A row with nothing on it gets no colour codes either, not even a reset.
  EXPECT_EQ(RowInColour(drawn.screen, 16), "");
  // Output below the sixteen rows extends the wall.
  EXPECT_EQ(DrawWall(Wall({Entry("A", '1', "\x1b[22;1Hlow")})).lastRow, 22);
}

}  // namespace
