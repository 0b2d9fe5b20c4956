// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/terminal/input.h"
#include "tests/door/terminal/door_rig.h"

namespace {

using terminal_test::DoorRig;

// Checks the line editor, InputLine, and the bar that DrawInputField paints for it. Input comes in
// units, the bytes that arrive together, and the editor judges a unit partly as a whole: its first
// byte, its ending and the line's length before it all matter. LineRig schedules the units,
// InputLine reads them until one ends in Enter, and the tests compare the returned line with the
// bytes echoed. Local keys feed the same line.
const std::string kBlock = "\xde\b";
// The space wipes the block, two backspaces step onto the last character, a second space and
// backspace erase it, and a new block is drawn in its place.
const std::string kErase = std::string(" \b\b \b") + "\xde\b";

// A remote caller whose input units arrive one second apart.
struct LineRig : DoorRig {
  LineRig() { Remote(); }
  // The first unit comes at second 1, not 0, because caller bytes already waiting when InputLine
  // starts are thrown away.
  void Units(const std::vector<std::string>& units) {
    double after = 1;
    for (const std::string& unit : units) Caller(unit, after++);
  }
  void Caller(const std::string& bytes, double after) { fake.Caller(bytes, after); }
};

TEST(InputLine, DrawInputFieldDrawsTheBarAndReturnsToItsStart) {
  LineRig rig;
  rig.Console().SetCursor(20, 3);
  DrawInputField(rig.door, 74);
  EXPECT_EQ(rig.Received(), "\x1b[1;37;41m" + std::string(74, ' ') + std::string(74, '\b'));
  EXPECT_EQ(rig.Console().Column(), 3);
  EXPECT_EQ(rig.Cell(20, 3).background, 4);
  EXPECT_EQ(rig.Cell(20, 76).background, 4);
  // From column 3, 74 spaces fill columns 3 to 76, so 77 is the first cell that must keep its old
  // background.
  EXPECT_EQ(rig.Cell(20, 77).background, 0);
  EXPECT_EQ(rig.Console().Foreground(), 15);
}

TEST(InputLine, EchoesUnitsAsTypedOnBothScreens) {
  LineRig rig;
  rig.Console().SetColour(15, 4);
  // A typed back-quote is plain text here, not a colour code, so all three characters are echoed
  // and kept.
  rig.Units({"he", "`4y", "\r"});
  EXPECT_EQ(InputLine(rig.door, 73), "he`4y");
  // The final space and backspace wipe the block when Enter ends the line.
  EXPECT_EQ(rig.Received(), kBlock + "he" + kBlock + "`4y" + kBlock + " \b");
  EXPECT_EQ(rig.Console().RowText(1).substr(0, 7), "he`4y  ");
  EXPECT_EQ(rig.Cell(1, 3).foreground, 15);
  EXPECT_EQ(rig.Cell(1, 3).background, 4);
}

TEST(InputLine, TypeAheadOfTheCallerIsDiscardedButLocalKeysStay) {
  LineRig rig;
  // At second 0 both inputs are waiting when the call begins; the purge of the line drops the
  // caller's bytes but does not touch the local keyboard.
  rig.Caller("junk", 0);
  rig.fake.Key("s", 0);
  rig.fake.Key("\r", 2);
  EXPECT_EQ(InputLine(rig.door, 73), "s");
  EXPECT_EQ(rig.fake.line().purges, 1);
}

TEST(InputLine, EditingCases) {
  struct Case {
    const char* name;
    int maxLength;
    std::vector<std::string> units;
    std::string line;
  };
  // The length is checked before a unit, not for each byte: with two of three characters stored,
  // "cdef" is added whole and gives six, but with three stored "def" is dropped. Backspaces in a
  // unit act on the line as it stood before, then the unit's text is added, so x followed by
  // "a\bc" gives "ac". A unit that starts with a control byte is ignored, apart from 1Fh, the
  // erasing keys and Enter; control bytes further in are removed one by one.
  const Case cases[] = {
      {"enter on an empty line", 73, {"\r"}, ""},
      {"backspace on an empty line", 73, {"\b", "a", "\r"}, "a"},
      {"backspace erases", 73, {"ab", "\b", "\r"}, "a"},
      {"full line drops units", 3, {"abc", "d", "\b", "x", "\r"}, "abx"},
      {"unit at m-1 is taken whole", 3, {"ab", "cdef", "\r"}, "abcdef"},
      {"unit at m is dropped whole", 3, {"abc", "def", "\r"}, "abc"},
      {"control first: ignored", 73, {"\x1b[A", "\x01x", "k", "\r"}, "k"},
      {"lone 1Fh is ignored", 73, {"\x1f", "\r"}, ""},
      {"1Fh then text",
       73,
       {"\x1f"
        "ab",
        "\r"},
       "ab"},
      {"backspace inside a unit", 73, {"x", "a\bc", "\r"}, "ac"},
      {"Ctrl-T is no chat here", 73, {"\x14", "\r"}, ""},
      {"CR LF together ends the line", 73, {"ab", "\r\n"}, "ab"},
      {"DEL erases", 73, {"ab", "\x7f", "\r"}, "a"},
      {"DEL inside a unit erases",
       73,
       {"abc",
        "\x7f\x7f"
        "d",
        "\r"},
       "ad"},
      {"escape inside a unit is removed", 73, {"ab\x1b[2Jcd", "\r"}, "ab[2Jcd"},
      {"CR inside a unit is no Enter", 73, {"ab\rc", "\r"}, "abc"},
      {"text and Enter in one unit", 73, {"hello\r\n"}, "hello"},
      {"text and a lone CR in one unit", 73, {"ab", "cd\r"}, "abcd"},
      {"a full line still ends on text and Enter", 3, {"abc", "de\r"}, "abc"},
      {"high bytes stay", 73, {"\xb3\xdb", "\r"}, "\xb3\xdb"},
      {"a lone LF is Enter", 73, {"ab", "\n"}, "ab"},
      {"text and a lone LF in one unit", 73, {"hello\n"}, "hello"},
      {"LF inside a unit is no Enter", 73, {"ab\ncd", "\r"}, "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineRig rig;
    rig.Units(c.units);
    EXPECT_EQ(InputLine(rig.door, static_cast<std::int16_t>(c.maxLength)), c.line);
  }
}

TEST(InputLine, CrNulTogetherEndsTheLine) {
  // A telnet client sends Enter as CR NUL.
  LineRig rig;
  // The explicit length keeps the NUL, which would otherwise end the string after the CR.
  rig.Units({"ab", std::string("\r\0", 2)});
  EXPECT_EQ(InputLine(rig.door, 73), "ab");
}

TEST(InputLine, BackspaceSendsTheEraseAndNothingWhenEmpty) {
  LineRig rig;
  rig.Units({"\b", "a", "\x7f", "\r"});
  EXPECT_EQ(InputLine(rig.door, 73), "");
  // The first backspace meets an empty line and adds nothing, so the a follows the opening block
  // directly. The DEL then produces one kErase.
  EXPECT_EQ(rig.Received(), kBlock + "a" + kBlock + kErase + " \b");
}

TEST(InputLine, ControlBytesNeverReachTheEchoOrTheLine) {
  LineRig rig;
  // The literal is split after each hex escape because c, d and e are hex digits and would be read
  // as part of it. The escape byte goes but its "[2J" stays as ordinary text, and the DEL finds no
  // earlier line to erase, so the d remains.
  rig.Units(
      {"ab\x1b[2J\x07"
       "cd\x7f"
       "e",
       "\r"});
  const Text line = InputLine(rig.door, 73);
  EXPECT_EQ(line, "ab[2Jcde");
  EXPECT_EQ(rig.Received().find('\x1b'), std::string::npos);
  EXPECT_EQ(rig.Received().find('\x07'), std::string::npos);
}

// A caller whose terminal sends UTF-8 to a door that speaks CP437 (the BBS
// converts what the door sends, not what is typed) gets the letters typed,
// a unit at the bound included; pasted CP437 art stays as it is.
TEST(InputLine, AUtf8CallersLettersAreTakenAsCp437) {
  struct Case {
    const char* what;
    std::string typed;
    std::string line;
  };
  // C3 A9 becomes the single byte 82, and the euro sign, which CP437 lacks, becomes a question
  // mark. The art contains DB B2, a valid UTF-8 pair by itself, but the unit as a whole is not
  // valid UTF-8 and comes through unchanged. In the last case the two bytes of the letter are
  // numbers 256 and 257 and must still be joined; the limit of 73 does not cut the unit, since the
  // line was empty before it.
  const Case cases[] = {
      {"accented letters", "caf\xC3\xA9 na\xC3\xAFve", "caf\x82 na\x8Bve"},
      {"no CP437 form", "5\xE2\x82\xAC", "5?"},
      {"CP437 art", "\xB0\xB1\xB2\xDB hi \xDB\xB2\xB1\xB0", "\xB0\xB1\xB2\xDB hi \xDB\xB2\xB1\xB0"},
      {"a character across the unit's bound", std::string(255, 'x') + "\xC3\xA9",
       std::string(255, 'x') + "\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineRig rig;
    rig.Caller(c.typed, 1);
    rig.Caller("\r", 2);
    EXPECT_EQ(InputLine(rig.door, 73), c.line);
  }
}

TEST(InputLine, SysopTypesInPlaceOfTheCaller) {
  DoorRig rig;  // a local caller: no port at all
  rig.fake.Key("o", 1);
  rig.fake.Key("k", 2);
  rig.fake.Key(std::string("\0K", 2), 3);  // an arrow key is ignored
  rig.fake.Key("\r", 4);
  EXPECT_EQ(InputLine(rig.door, 73), "ok");
  EXPECT_EQ(rig.Received(), "");
}

TEST(InputLine, CarrierLostMidLineEndsTheRun) {
  LineRig rig;
  rig.Units({"ab"});
  rig.HangUp(5);
  // This unit is due a second after the hang-up, so it must never be read.
  rig.Caller("cd\r", 6);
  EXPECT_THROW(InputLine(rig.door, 73), fakes::ProgramEnded);
  EXPECT_EQ(rig.fake.clock.now, 1005);
  // No closing space and backspace follow, because the line was never ended by Enter.
  EXPECT_EQ(rig.Received(), kBlock + "ab" + kBlock);
}

}  // namespace
