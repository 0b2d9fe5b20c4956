// SPDX-License-Identifier: MIT
#include "door/terminal/local_ansi.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/door/terminal/door_rig.h"

namespace {

using terminal_test::DoorRig;
using terminal_test::Visible;

// The interpreter on a fake console, pushed bytes as the door would.
struct Screen {
  // Checks InterpretAnsi, which draws the door's output on the local console by acting on its
  // escape sequences. Cursor and colours live in the console and the last colour codes in
  // DoorState, so both carry over from one Push to the next, while a sequence left unfinished does
  // not. Table tests push bytes and read the cells back; random tests then check that the cursor
  // stays in rows 1 to 24 and that handling bytes in runs gives the same screen as feeding them
  // singly. The ShowLocal tests cover the carrier check made before each byte.
  fakes::FakeHost fake;
  DoorState state{};
  // Limiting the text area keeps scrolling and clearing away from row 25, the status line.
  Screen() { fake.console.SetTextArea(kTextAreaRows); }
  // Each call is one complete text to the interpreter, so splitting a sequence over two calls is
  // not the same as pushing it once. Returning the screen allows calls to be chained.
  Screen& Push(std::string_view bytes) {
    InterpretAnsi(fake.console, state, bytes);
    return *this;
  }
  platform::Console& console() { return fake.console; }
  std::string Row(int row, std::size_t length = 10) {
    return fake.console.RowText(row).substr(0, length);
  }
};

TEST(LocalAnsi, CrLfBreaksTheLineOnceAndBackspaceNeverErases) {
  Screen s;
  // After "cd" two backspaces return to column 1 and X replaces the c. Of the next four only one
  // can move, as column 1 is the limit, so Y replaces X and the d is still there.
  s.Push("ab\r\ncd\b\bX\b\b\b\bY");
  EXPECT_EQ(s.Row(1, 3), "ab ");
  EXPECT_EQ(s.Row(2, 3), "Yd ");
  EXPECT_EQ(s.console().Row(), 2);
  EXPECT_EQ(s.console().Column(), 2);
}

TEST(LocalAnsi, ColourSequences) {
  struct Case {
    std::string before;  // pushed first
    std::string sequence;
    int foreground;
    int background;
    int attribute, foregroundCode, backgroundCode;  // remembered afterwards
  };
  // A code of -1 means the last sequence named the other colour but not this one, and the console
  // keeps the colour it had: 34 alone after 1;37;41 gives 9 on 4. A sequence that names no colour
  // reuses the remembered codes with the new attribute, so 0 after 1;34;40 turns 9 into 1. With
  // nothing remembered, it gives 7 on 0.
  const Case cases[] = {
      {"", "\x1b[1;34;40m", 9, 0, 1, 34, 40},
      {"", "\x1b[0;37;40m", 7, 0, 0, 37, 40},
      {"", "\x1b[1;37;41m", 15, 4, 1, 37, 41},
      {"\x1b[1;37;41m", "\x1b[34m", 9, 4, 1, 34, -1},
      {"\x1b[1;37;41m", "\x1b[44m", 15, 1, 1, -1, 44},
      {"", "\x1b[0m", 7, 0, 0, 0, 0},
      {"", "\x1b[m", 7, 0, 0, 0, 0},
      {"\x1b[1;34;40m", "\x1b[0m", 1, 0, 0, 34, 40},
      {"\x1b[1;34;40m", "\x1b[1m", 9, 0, 1, 34, 40},
      {"", "\x1b[40;1;37m", 15, 0, 1, 37, 40},            // order does not matter
      {"", "\x1b[0;37;40;1m", 7, 0, 0, 37, 40},           // a fourth parameter is ignored
      {"", "\x1b[5;38;49m", 0, 0, 0, 38, 49},             // unknown codes give black
      {"", "\x1b[1;37;4\x1b[0;32;40m", 2, 0, 0, 32, 40},  // ESC starts afresh
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.before + " then " + c.sequence));
    Screen s;
    s.Push(c.before).Push(c.sequence).Push("x");
    // The x in column 1 proves that no byte of the sequence was printed.
    EXPECT_EQ(s.Row(1, 2), "x ");
    const platform::Cell& cell = s.console().View().At(1, 1);
    EXPECT_EQ(cell.foreground, c.foreground);
    EXPECT_EQ(cell.background, c.background);
    EXPECT_EQ(s.state.ansiAttribute, c.attribute);
    EXPECT_EQ(s.state.ansiForeground, c.foregroundCode);
    EXPECT_EQ(s.state.ansiBackground, c.backgroundCode);
  }
}

TEST(LocalAnsi, CursorPositionsAndMovesStayInTheTextArea) {
  struct Case {
    std::string sequence;
    int row;
    int column;
  };
  // From row 10, column 10.
  const Case cases[] = {
      {"\x1b[5;7H", 5, 7},
      {"\x1b[05;07H", 5, 7},
      {"\x1b[123;4H", 12, 4},
      {"\x1b[5;7f", 5, 7},
      {"\x1b[5;7F", 5, 7},
      {"\x1b[5;7h", 5, 7},
      {"\x1b[H", 1, 1},
      {"\x1b[12H", 12, 1},
      {"\x1b[30;90H", 24, 80},
      {"\x1b[25;1H", 24, 1},
      {"\x1b[-5;3H", 1, 3},
      {"\x1b[1\n2;3H", 12, 3},  // an LF or BS inside acts alone and is not collected
      {"\x1b[5;\b7H", 5, 7},
      {"\x1b[2C", 10, 12},
      {"\x1b[12C", 10, 11},
      {"\x1b[C", 10, 10},
      {"\x1b[3A", 7, 10},
      {"\x1b[3B", 13, 10},
      {"\x1b[3D", 10, 7},
      {"\x1b[9A\x1b[9A", 1, 10},
      {"\x1b[9B\x1b[9B", 24, 10},
      {"\x1b[9C\x1b[9C\x1b[9C\x1b[9C\x1b[9C\x1b[9C\x1b[9C\x1b[9C", 10, 80},
      {"\x1b[9D\x1b[9D", 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.sequence));
    Screen s;
    s.console().SetCursor(10, 10);
    // A position uses two characters of each number, so 123 is row 12, and is then held within
    // rows 1 to 24 and columns 1 to 80. A relative move uses only one: 12C moves one column, to
    // 11. Without a number it moves by nothing. Eight moves of nine from column 10 would reach 82
    // and stop at 80.
    s.Push(c.sequence);
    EXPECT_EQ(s.console().Row(), c.row);
    EXPECT_EQ(s.console().Column(), c.column);
    // The row stays blank, so neither the sequence nor its parameters were printed.
    EXPECT_EQ(s.Row(10, 80), std::string(80, ' '));
  }
}

TEST(LocalAnsi, LeftMoveDoesNothingInTheFirstTwoColumns) {
  Screen s;
  s.console().SetCursor(4, 2);
  // One step left from column 2 would be column 1, but the move is skipped, not carried out or
  // held at the edge.
  s.Push("\x1b[1D");
  EXPECT_EQ(s.console().Column(), 2);
}

TEST(LocalAnsi, UnknownSequencesAreDroppedWithoutEffect) {
  // Case matters for these letters: A to D move the cursor and 2J clears, but a to d and 2j do
  // nothing. An ESC without a bracket still swallows the byte after it, here the M.
  for (std::string sequence : {"\x1b[K", "\x1b[s", "\x1b[u", "\x1b[1a", "\x1b[1b", "\x1b[1c",
                               "\x1b[1d", "\x1b[M", "\x1b[2j", "\x1bM"}) {
    SCOPED_TRACE(Visible(sequence));
    Screen s;
    s.Push("ab");
    s.Push(sequence);
    EXPECT_EQ(s.Row(1), "ab        ");
    EXPECT_EQ(s.console().Column(), 3);
    EXPECT_EQ(s.console().Foreground(), 7);
  }
}

TEST(LocalAnsi, OpenSequenceSwallowsTheRestOfItsTextOnly) {
  Screen s;
  // None of these characters ends a sequence, so everything up to the end of the text is collected
  // and nothing is shown.
  s.Push("ab\x1b[12;3 ;; 123 ?!");
  EXPECT_EQ(s.Row(1), "ab        ");
  // The next text starts outside any sequence: its bytes are shown.
  s.Push("4mX");
  EXPECT_EQ(s.Row(1), "ab4mX     ");
}

TEST(LocalAnsi, ClearSequenceClearsRowsOneToTwentyFourOnly) {
  Screen s;
  s.console().SetCursor(25, 1);
  // The status line is written straight to the console, because the interpreter itself keeps to
  // the text area.
  s.console().Print("status");
  s.console().SetCursor(1, 1);
  // Text is put on the first and the last row of the area, so a clear that stops short at either
  // end is noticed. The clear also moves the cursor home.
  s.Push("top\r\n\x1b[24;1Hbottom\x1b[2J");
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(s.Row(row, 80), std::string(80, ' '));
  EXPECT_EQ(s.Row(25, 6), "status");
  EXPECT_EQ(s.console().Row(), 1);
  EXPECT_EQ(s.console().Column(), 1);
}

TEST(LocalAnsi, PrintingPastRowTwentyFourScrollsTheTextAreaOnly) {
  Screen s;
  s.console().SetCursor(25, 1);
  s.console().Print("status");
  s.console().SetCursor(1, 1);
  // The line break on row 24 scrolls the area by one: "first" leaves at the top, "last" moves up
  // to row 23 and "new" takes row 24.
  s.Push("first\x1b[24;1Hlast\r\nnew");
  EXPECT_EQ(s.Row(1, 5), "     ");
  EXPECT_EQ(s.Row(23, 4), "last");
  EXPECT_EQ(s.Row(24, 3), "new");
  EXPECT_EQ(s.Row(25, 6), "status");
  EXPECT_EQ(s.console().Row(), 24);
}

TEST(LocalAnsi, ParametersAreReadAsNumbersFromTheirBytes) {
  struct Case {
    std::string bytes;
    int value;
  };
  // Reading stops at the first character that cannot belong to the number, and no number at all
  // gives 0. Fractions are rounded, with halves going to the even neighbour: .5 gives 0, 2.5 gives
  // 2 and 3.5 gives 4.
  const Case cases[] = {{"5", 5},   {"05", 5},  {" 7", 7},  {"-3", -3}, {"+4", 4}, {"", 0},
                        {";5", 0},  {"x1", 0},  {"1;", 1},  {".5", 0},  {".6", 1}, {"1.", 1},
                        {"2.5", 2}, {"3.5", 4}, {"99", 99}, {"- ", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(ReadParameter(c.bytes), c.value);
  }
}

// Any byte string keeps the cursor inside the text area and leaves the
// status line alone.
TEST(LocalAnsi, RandomBytesNeverLeaveTheScreenOrTouchRowTwentyFive) {
  // ESC, the bracket and the semicolon are repeated to make them likelier, so that many complete
  // sequences turn up.
  const std::string alphabet = "\x1b\x1b\x1b[[[;;0123456789-+. HhFfABCDJmKxy\r\n\b\x7f\x01\xb3";
  // The fixed seed produces the same bytes on each run, so a failing round can be repeated.
  std::mt19937 random(20240601);
  Screen s;
  s.console().SetCursor(25, 1);
  s.console().SetColour(14, 4);
  s.console().Print(std::string(80, '#'));
  // Rows are counted from 0 here, so index 24 is row 25. This is a copy, taken before any random
  // byte is pushed.
  const auto statusLine = s.console().View().cells[24];
  s.console().SetCursor(1, 1);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(random() % 60, ' ');
    for (char& byte : bytes) {
      // About a quarter of the bytes can have any value; the others come from the alphabet.
      byte = random() % 4 == 0 ? static_cast<char>(random() % 256)
                               : alphabet[random() % alphabet.size()];
    }
    s.Push(bytes);
    // One screen lives through all the rounds, so the test stops at the first bad one; later
    // rounds would start from an already broken screen.
    ASSERT_GE(s.console().Row(), 1) << round;
    ASSERT_LE(s.console().Row(), kTextAreaRows) << round;
    ASSERT_GE(s.console().Column(), 1) << round;
    ASSERT_LE(s.console().Column(), 80) << round;
    ASSERT_TRUE(s.console().View().cells[24] == statusLine) << round;
  }
}

// InterpretAnsi feeds runs of plain bytes at once (a text without ESC in one
// loop of its own) and tests the carrier for each byte first: the screen, the
// remembered codes and the byte it stops at are those of feeding the bytes
// one by one with a test before each. Texts of `alphabet`, at random.
void ExpectRunsAsBytesFedOneByOne(const std::string& alphabet, unsigned seed) {
  std::mt19937 random(seed);
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    std::string bytes(random() % 120, ' ');
    for (char& byte : bytes) byte = alphabet[random() % alphabet.size()];
    // The range runs to one past the length. With ten bytes, 1 loses the carrier before anything
    // is shown, 10 before the last byte, and 11 comes too late to matter, like 0.
    const std::size_t lostAt = random() % (bytes.size() + 2);  // 0: never lost
    const int row = static_cast<int>(random() % 24) + 1;
    Screen run;
    Screen single;
    // Both screens must start from the same place; the random row lets some texts scroll and
    // others not.
    for (Screen* s : {&run, &single}) s->console().SetCursor(row, 40);
    std::size_t tests = 0;
    const bool shownWhole =
        InterpretAnsi(run.console(), run.state, bytes, [&] { return ++tests == lostAt; });
    // The byte whose test fails is not fed. With ten bytes and lostAt at 4, three are fed and four
    // tests are made; with 11, all ten are fed after ten tests.
    const std::size_t fed = lostAt == 0 ? bytes.size() : std::min(lostAt - 1, bytes.size());
    AnsiInterpreter oneByOne(single.console(), single.state, bytes);
    for (std::size_t at = 0; at < fed; ++at) oneByOne.Feed(at);
    ASSERT_EQ(shownWhole, fed == bytes.size());
    ASSERT_EQ(tests, std::min(fed + 1, bytes.size()));
    // Cells hold their colours as well as their characters, so a wrong colour is found even where
    // the text agrees.
    ASSERT_TRUE(run.console().View().cells == single.console().View().cells);
    ASSERT_EQ(run.console().Row(), single.console().Row());
    ASSERT_EQ(run.console().Column(), single.console().Column());
    ASSERT_EQ(run.console().Foreground(), single.console().Foreground());
    ASSERT_EQ(run.console().Background(), single.console().Background());
    ASSERT_EQ(run.state.ansiAttribute, single.state.ansiAttribute);
    ASSERT_EQ(run.state.ansiForeground, single.state.ansiForeground);
    ASSERT_EQ(run.state.ansiBackground, single.state.ansiBackground);
  }
}

TEST(LocalAnsi, RunsEndAsBytesFedOneByOneAndStopAtTheSameByte) {
  // The letters stand in a literal of their own because a to f would otherwise extend the hex
  // escape before them.
  ExpectRunsAsBytesFedOneByOne(
      "\x1b\x1b[[;;0123456789 HfABCDJmKx\r\r\n\n\b\x7f\xb3"
      "abcdefgh",
      20250102);
  // Echoes and plain texts: no ESC at all, down to column 1 and past 80.
  ExpectRunsAsBytesFedOneByOne("\b\b\b\r\n \xde\x7f\x01" "abc", 20270102);
}

TEST(LocalAnsi, ACursorLeftOnTheStatusLineGoesBackToTheTextArea) {
  Screen s;
  s.console().SetCursor(25, 7);
  s.Push("x");
  EXPECT_EQ(s.Row(25, 80), std::string(80, ' '));
  // The cursor moves up to row 24 but keeps column 7, so the x follows six spaces.
  EXPECT_EQ(s.Row(24, 8), "      x ");
}

TEST(ShowLocal, RemoteCarrierIsTestedBeforeEachByte) {
  DoorRig rig;
  rig.Remote();
  ShowLocal(rig.door, "ok");
  EXPECT_EQ(rig.Console().RowText(1).substr(0, 2), "ok");
  rig.HangUp();
  EXPECT_THROW(ShowLocal(rig.door, "more"), fakes::ProgramEnded);
  // The blank after "ok" shows that the m was held back: the carrier was tested before the first
  // byte, not after it.
  EXPECT_EQ(rig.Console().RowText(1).substr(0, 3), "ok ");
}

TEST(ShowLocal, TheCarrierIsAskedBeforeEachByteAndCanStopTheText) {
  Screen s;
  int calls = 0;
  // It reports the loss at the third question, so a and b are shown and c is not.
  const auto lostAtTheThird = [&calls] { return ++calls == 3; };
  EXPECT_FALSE(InterpretAnsi(s.console(), s.state, "abcd", lostAtTheThird));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(s.Row(1, 3), "ab ");
  EXPECT_EQ(s.console().Column(), 3);
  calls = 0;
  EXPECT_TRUE(InterpretAnsi(s.console(), s.state, "\x1b[1;1Hxy\r\n", [&calls] {
    ++calls;
    return false;
  }));
  // Bytes inside a sequence are asked about too: six for the cursor position, two letters, and CR
  // and LF.
  EXPECT_EQ(calls, 10);
}

}  // namespace
