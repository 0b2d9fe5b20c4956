// SPDX-License-Identifier: MIT
// The Configuration Menu: its screen, its choices and the end on Esc.
#include "setup/main_menu.h"

#include <gtest/gtest.h>

#include "setup/screen_routines.h"
#include "tests/setup/setup_fixture.h"

namespace setuptest {
namespace {

// Runs the utility from RunSetup on and checks the Configuration Menu as it stands when the run is
// over. The end of the program arrives as an exception, which is turned into its status here: 0
// after Esc, 130 when the fake waiter stops the wait for a key. Since the screen stays readable
// afterwards, a test can queue its keys, set stopAt and look at whatever screen the run had
// reached.
int RunWhole(SetupFixture& f) {
  try {
    RunSetup(f.fake.host);
  } catch (const fakes::ProgramEnded& ended) {
    return ended.status;
  }
  return kReturned;
}

TEST(ConfigurationMenu, DrawsTitlesAndItemsInTheirColours) {
  SetupFixture f;
  f.fake.waiter.stopAt = f.fake.clock.now + 1;
  ASSERT_EQ(RunWhole(f), 130);
  struct Line {
    int row;
    std::string text;
    int colour;
  };
  const Line titles[] = {
      {3, "Natterboard", 15},
      {4, "Configuration Menu", 14},
      {5, "Use the UP and DOWN arrows to select and press [enter]", 6},
      {6, "Press [ESC] to exit", 9},
  };
  for (const Line& line : titles) {
    SCOPED_TRACE(line.text);
    // CenterText pads on the left only, so the length of its result is also the column of the last
    // character, where the colour is read.
    const std::string centred = CenterText(line.text);
    EXPECT_EQ(f.Row(line.row).substr(0, centred.size()), centred);
    EXPECT_EQ(f.At(line.row, static_cast<int>(centred.size())).foreground, line.colour);
  }
  const Line items[] = {
      {9, "(A) Setup SETUP.CFG main configuration", 10},
      {10, "(B) Create LINKTO.BBS to recognize BBS", 10},
      {11, "(C) Setup other NODES for Natterboard", 10},
  };
  // Column 19 is the opening bracket, 20 the letter, 21 the closing bracket and 23 the first
  // letter of the words.
  for (const Line& line : items) {
    SCOPED_TRACE(line.text);
    EXPECT_EQ(f.From(line.row, 19), line.text);
    EXPECT_EQ(f.At(line.row, 19).foreground, 15);
    EXPECT_EQ(f.At(line.row, 20).foreground, 12);
    EXPECT_EQ(f.At(line.row, 21).foreground, 15);
    EXPECT_EQ(f.At(line.row, 23).foreground, line.colour);
  }
  EXPECT_EQ(f.At(9, 17).character, '$');
  EXPECT_EQ(f.At(1, 1).background, 0);
}

TEST(ConfigurationMenu, EscClearsTheScreenAndEndsWithStatus0) {
  SetupFixture f;
  f.fake.Key(kEsc, 0.5);
  EXPECT_EQ(RunWhole(f), 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(f.Row(row), std::string(80, ' ')) << row;
  EXPECT_TRUE(f.fake.files.files.empty());
}

TEST(ConfigurationMenu, EachChoiceStartsItsScreen) {
  struct Case {
    std::string key;
    int row;
    std::string shows;
  };
  // F7 to F9 stand for (A) to (C). The arrow only moves the marker, so its case still finds the
  // Configuration Menu's own title on row 4.
  const Case cases[] = {
      {"a", 4, CenterText("SETUP.CFG Creation Menu")},
      {"B", 4, CenterText("LINKTO.BBS Creation Menu")},
      {"c", 1, " Okay, now comes an important part, which you can skip if you just have"},
      {FunctionKey(7), 4, CenterText("SETUP.CFG Creation Menu")},
      {FunctionKey(8), 4, CenterText("LINKTO.BBS Creation Menu")},
      {FunctionKey(9), 1,
       " Okay, now comes an important part, which you can skip if you just have"},
      {kDown, 4, CenterText("Configuration Menu")},  // no choice yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    SetupFixture f;
    f.fake.Key(c.key);
    f.fake.waiter.stopAt = f.fake.clock.now + 1;
    ASSERT_EQ(RunWhole(f), 130);
    EXPECT_EQ(f.From(c.row, 1), c.shows);
  }
}

TEST(ConfigurationMenu, ComesBackRedrawnWithTheMarkerOnTheFirstItem) {
  SetupFixture f;
  f.Keys({kDown, kEnter, kEsc});  // (B), then Esc in the link file menu
  f.fake.waiter.stopAt = f.fake.clock.now + 1;
  ASSERT_EQ(RunWhole(f), 130);
  EXPECT_EQ(f.From(4, 1), CenterText("Configuration Menu"));
  // The marker stood on row 10 when (B) was chosen; the redrawn menu starts over at row 9.
  EXPECT_EQ(f.At(9, 17).character, '$');
  EXPECT_EQ(f.At(10, 17).character, ' ');
  EXPECT_FALSE(f.HasFile("LINKTO.BBS"));
}

}  // namespace
}  // namespace setuptest
