// SPDX-License-Identifier: MIT
// The shared routines: centring, labels, the menu marker, the pause for
// Enter and the typed line.
#include "setup/screen_routines.h"

#include <gtest/gtest.h>

#include "tests/setup/setup_fixture.h"

namespace setuptest {
namespace {

// These tests run the shared screen routines directly against the fake console, keyboard and
// clock. Keys are queued with a delay in seconds, the routine consumes them, and the test then
// checks its result, the cells and cursor it left, and often the time or keys used up. Routines
// that can end the program go through Run, which turns that ending into an exit status.
TEST(CenterText, PutsHalfTheRemainingWidthInFront) {
  struct Case {
    std::size_t length;
    std::size_t blanks;
    std::size_t kept;
  };
  // Blanks are half of what 80 columns leave over, rounded down: 19 letters leave 61, so 30
  // blanks. Text is cut to 79 characters, and anything wider than the row gets no blanks instead
  // of a negative count.
  const Case cases[] = {{18, 31, 18}, {19, 30, 19}, {79, 0, 79},
                        {80, 0, 79},  {200, 0, 79}, {0, 40, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string text(c.length, 'x');
    EXPECT_EQ(CenterText(text), std::string(c.blanks, ' ') + std::string(c.kept, 'x'));
  }
}

TEST(ShowItemLabel, HighlightsTheMiddleLetterAndKeepsTheBackground) {
  SetupFixture f;
  f.fake.console.SetColour(10, 4);
  ShowItemLabel(f.setup, "(B)");
  EXPECT_EQ(f.Row(1).substr(0, 3), "(B)");
  EXPECT_EQ(f.At(1, 1).foreground, 15);
  EXPECT_EQ(f.At(1, 2).foreground, 12);
  EXPECT_EQ(f.At(1, 3).foreground, 15);
  EXPECT_EQ(f.At(1, 2).background, 4);
  // The routine leaves colour 15 set and does not put back the caller's 10; only the background is
  // preserved.
  EXPECT_EQ(f.fake.console.Foreground(), 15);
  EXPECT_EQ(f.fake.console.Background(), 4);
}

// One scripted menu visit: the marker starts on item 1, the keys arrive in order, and expected is
// the chosen item, or 0 for Esc.
struct ChooseCase {
  const char* name;
  int count;
  std::vector<std::string> keys;
  int expected;
};

// Special keys arrive as a zero byte and a code, and the code is matched like a letter. Up is H
// and Down is P, so capital H and P move the marker. With eight items H is itself a valid letter,
// so Up chooses item 8. F7 to F11 carry the codes A to E in the same way.
TEST(ChooseItem, KeysPickOrMoveAsOnTheOriginalMenus) {
  const ChooseCase cases[] = {
      {"count 1: arrows stay on item 1", 1, {kUp, kDown, kUp, kEnter}, 1},
      {"count 1: a blank", 1, {" "}, 1},
      {"count 1: the letter", 1, {"a"}, 1},
      {"Up on item 1 wraps to the last", 3, {kUp, kEnter}, 3},
      {"Down on the last wraps to item 1", 3, {kDown, kDown, kDown, kEnter}, 1},
      {"capital H moves up", 3, {"H", kEnter}, 3},
      {"capital P moves down", 3, {"P", " "}, 2},
      {"lower h and p do nothing", 3, {"h", "p", kEnter}, 1},
      {"a letter chooses at once, either case", 3, {kDown, "c"}, 3},
      {"a letter past the count does nothing", 3, {"d", "z", kEnter}, 1},
      {"letters come before arrows: Up chooses 8", 8, {kUp}, 8},
      {"Down in an 8-item menu still moves", 8, {kDown, kEnter}, 2},
      {"F7 is A", 4, {FunctionKey(7)}, 1},
      {"F8 is B", 4, {FunctionKey(8)}, 2},
      {"F9 is C", 4, {FunctionKey(9)}, 3},
      {"F10 is D", 4, {FunctionKey(10)}, 4},
      {"F10 past the count does nothing", 3, {FunctionKey(10), kEnter}, 1},
      {"F11 is E", 5, {FunctionKey(11)}, 5},
      {"F11 past the count does nothing", 4, {FunctionKey(11), kEnter}, 1},
      {"other keys are ignored", 3, {FunctionKey(1), "\x01", "9", kDown, kEnter}, 2},
      {"Esc gives 0", 3, {kDown, kEsc}, 0},
  };
  for (const ChooseCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetupFixture f;
    for (const std::string& key : c.keys) f.fake.Key(key);
    EXPECT_EQ(ChooseItem(f.setup, c.count, 8), c.expected);
  }
}

TEST(ChooseItem, MarkerStandsInColumn17AndMovingBlanksTheOldPlace) {
  SetupFixture f;
  f.Keys({kDown, kDown, kEnter});
  // The last argument is the row above the first item: with 8, items 1 to 3 stand on rows 9 to 11.
  EXPECT_EQ(ChooseItem(f.setup, 3, 8), 3);
  EXPECT_EQ(f.At(9, 17).character, ' ');
  EXPECT_EQ(f.At(10, 17).character, ' ');
  EXPECT_EQ(f.At(11, 17).character, '$');
  EXPECT_EQ(f.Row(11).find('$'), 16u);
}

TEST(ChooseItem, MarkerCyclesItsColoursEveryTenthOfASecond) {
  struct Case {
    double after;
    int colour;
  };
  // The times fall in the middle of the steps, away from their edges. The cycle is 14, 10, 12, 13:
  // at 0.25 two steps have passed, giving 12, and at 0.45 four have passed, back to 14.
  const Case cases[] = {{0, 14}, {0.05, 14}, {0.15, 10}, {0.25, 12}, {0.35, 13}, {0.45, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    SetupFixture f;
    f.fake.Key(kEnter, c.after);
    ASSERT_EQ(ChooseItem(f.setup, 2, 5), 1);
    EXPECT_EQ(f.At(6, 17).foreground, c.colour);
  }
}

TEST(ChooseItem, SleepsBetweenColourStepsInsteadOfSpinning) {
  SetupFixture f;
  f.fake.Key(kEsc, 10.0);
  ASSERT_EQ(ChooseItem(f.setup, 3, 8), 0);
  // One render and one sleep per colour step: about a hundred in ten seconds.
  EXPECT_GE(f.fake.display.renders, 50);
  EXPECT_LE(f.fake.display.renders, 110);
  EXPECT_LE(f.fake.waiter.waits, 110);
}

TEST(ChooseItem, StopRequestEndsTheUtility) {
  SetupFixture f;
  f.fake.waiter.stopAt = f.fake.clock.now + 2;
  EXPECT_EQ(f.Run([](::Setup& s) { ChooseItem(s, 3, 8); }), 130);
}

TEST(WaitForEnter, OnlyAnEnterPressedAfterTheMessageEndsTheWait) {
  SetupFixture f;
  // Fifteen Enters typed ahead are thrown away, so only the one due at 5 seconds counts. A
  // sixteenth would get through, as the next test shows.
  for (int i = 0; i < 15; ++i) f.fake.Key(kEnter);
  f.fake.Key("x", 2);
  f.fake.Key(kUp, 3);
  f.fake.Key(kEnter, 5);
  const double start = f.fake.clock.now;
  f.fake.console.SetCursor(7, 1);
  WaitForEnter(f.setup);
  EXPECT_EQ(f.fake.clock.now, start + 5);
  EXPECT_TRUE(f.fake.keyboard.keys.empty());
  // The message has 25 characters: 27 blanks in front and 28 behind fill the 80 columns, so its
  // first letter is in column 28.
  EXPECT_EQ(f.Row(7), CenterText("Press <enter> to continue") + std::string(28, ' '));
  EXPECT_EQ(f.At(7, 28).foreground, 12);
  EXPECT_EQ(f.fake.console.Row(), 8);
}

TEST(WaitForEnter, ASixteenthTypedEnterEndsItAtOnce) {
  SetupFixture f;
  for (int i = 0; i < 16; ++i) f.fake.Key(kEnter);
  f.fake.Key("left over");
  const double start = f.fake.clock.now;
  WaitForEnter(f.setup);
  EXPECT_EQ(f.fake.clock.now, start);
  EXPECT_EQ(f.fake.keyboard.keys.size(), 1u);
}

TEST(ReadLine, EchoesEditsAndEndsOnEnter) {
  SetupFixture f;
  f.fake.console.SetCursor(4, 10);
  f.fake.console.SetForeground(11);
  // Only the backspace edits. The arrow, F3, control bytes and 7Fh must add nothing, not even the
  // second byte of a two-byte key.
  f.Keys({"a", "b", "\b", "c", kUp, "\x01", "\x1b", "\x7f", FunctionKey(3), "d", kEnter});
  EXPECT_EQ(ReadLine(f.setup), "acd");
  EXPECT_EQ(f.From(4, 10), "acd");
  EXPECT_EQ(f.At(4, 10).foreground, 11);
  EXPECT_EQ(f.fake.console.Row(), 5);
  EXPECT_EQ(f.fake.console.Column(), 1);
}

TEST(ReadLine, BackspaceStopsAtTheStartAndCrossesAWrappedRow) {
  SetupFixture f;
  f.fake.console.SetCursor(3, 71);
  f.fake.console.Print("Prompt: ");
  // x and y fill columns 79 and 80, z wraps to row 4; two erasures take back
  // z and y, and w takes column 80 again.
  f.Keys({"\b", "\b", "x", "y", "z", "\b", "\b", "w", kEnter});
  EXPECT_EQ(ReadLine(f.setup), "xw");
  EXPECT_EQ(f.Row(3).substr(70), "Prompt: xw");
  EXPECT_EQ(f.At(4, 1).character, ' ');
  // After w fills column 80 the cursor is already on row 4, so Enter takes it to row 5.
  EXPECT_EQ(f.fake.console.Row(), 5);
}

TEST(ReadYesNo, TakesOnlyYOrNWithoutEcho) {
  SetupFixture f;
  f.Keys({kEnter, "x", kDown, "n"});
  f.fake.console.SetCursor(2, 5);
  EXPECT_EQ(ReadYesNo(f.setup), 'N');
  EXPECT_EQ(f.Row(2), std::string(80, ' '));
  // The Y or N comes back in upper case, whichever case was typed.
  f.Keys({"q", "y"});
  EXPECT_EQ(ReadYesNo(f.setup), 'Y');
}

TEST(StopOnFileError, ShowsTheKindOnItsOwnLineAndEndsWithStatus1) {
  SetupFixture f;
  // The cursor starts in the middle of a row to show that the message moves to column 1 of the
  // next row.
  f.fake.console.SetCursor(10, 20);
  EXPECT_EQ(f.Run([](::Setup& s) { StopOnFileError(s, platform::FileError::kDiskFull); }), 1);
  EXPECT_EQ(f.From(11, 1), "Disk full");
}

}  // namespace
}  // namespace setuptest
