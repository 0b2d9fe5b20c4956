// SPDX-License-Identifier: MIT
#include "door/drop_file.h"

#include <gtest/gtest.h>

#include "tests/door/door_fixture.h"

namespace {

using doortest::DoorFixture;
using doortest::DoorSys;
using doortest::DoorSysLinkLines;
using doortest::Lines;

// The rates in this table come out as 300, 1200, 2400, 9600, 19200 or 38400: 301 is past 300 and
// becomes 1200, 4801 becomes 9600. Above 38400 there is no higher step, so 57600 is capped at
// 38400. Zero and negative input give 0, a rate that leaves the port's speed alone.
TEST(NormaliseSpeed, RoundsUpToTheNextStandardRate) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {57600, 38400}, {19201, 38400}, {19200, 19200}, {14400, 19200}, {9600, 9600},
      {4801, 9600},   {2400, 2400},   {1201, 2400},   {301, 1200},    {1, 300},
      {0, 0},         {-5, 0},        {2147483647, 38400},
  };
  for (auto [before, after] : cases) {
    SCOPED_TRACE(before);
    EXPECT_EQ(NormaliseSpeed(before), after);
  }
}

// breakIt damages one part of the working node that DoorFixture sets up, so the message belongs to
// that step. The run still ends with status 0; -1 would mean that the damage went unnoticed.
TEST(ReadCallerInfo, EachFailedStepEndsWithItsStageMessage) {
  struct Case {
    const char* what;
    std::function<void(fakes::FakeFileSystem&)> breakIt;
    const char* message;
  } cases[] = {
      {"no link file", [](auto& fs) { fs.files.erase("LINKTO.BBS"); }, "Unknown"},
      {"eleven lines",
       [](auto& fs) {
         auto lines = DoorSysLinkLines();
         lines.pop_back();
         fs.files["LINKTO.BBS"] = Lines(lines);
       },
       "Not all 10 lines in LINKTO"},
      {"IRQ out of range",
       [](auto& fs) {
         auto lines = DoorSysLinkLines();
         lines[7] = "40000";
         fs.files["LINKTO.BBS"] = Lines(lines);
       },
       "L:2"},
      {"no drop file", [](auto& fs) { fs.files.erase("DOOR.SYS"); }, "Where's DOOR.SYS Door file?"},
      {"drop file too short",
       [](auto& fs) { fs.files["DOOR.SYS"] = Lines({"COM0:", "38400"}); }, "ErrPars DOOR.SYS."},
      {"port out of range",
       [](auto& fs) {
         auto lines = DoorSysLinkLines();
         lines[2] = "01 01 08";
         fs.files["LINKTO.BBS"] = Lines(lines);
         fs.files["DOOR.SYS"] = Lines(DoorSys("99999"));
       },
       "ErrPars DOOR.SYS."},
      {"negative width",
       [](auto& fs) {
         auto lines = DoorSysLinkLines();
         // The name's map has a valid line and column but the width -1. The link file still loads;
         // the error surfaces when the map is applied to the drop file, hence a message about
         // DOOR.SYS.
         lines[1] = "10 01 -1";
         fs.files["LINKTO.BBS"] = Lines(lines);
       },
       "ErrPars DOOR.SYS."},
      {"empty drop file", [](auto& fs) { fs.files["DOOR.SYS"] = ""; }, "ErrPars DOOR.SYS."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorFixture f;
    c.breakIt(f.fake.files);
    EXPECT_EQ(f.ReadCallerInfoAlone(), 0);
    // A missing link file is also named, with where it was looked for.
    const bool named = std::string(c.message) == "Unknown";
    // ASSERT, since the lines below index into reported and must not read past its end.
    ASSERT_EQ(f.fake.process.reported.size(), named ? 2u : 1u);
    EXPECT_EQ(f.fake.process.reported[0], c.message);
    if (named) {
      EXPECT_TRUE(f.fake.process.reported[1].starts_with("Looked for LINKTO.BBS in "));
    }
    EXPECT_EQ(f.fake.console.RowText(1).substr(0, std::string(c.message).size()), c.message);
    // Neither the connection nor a device was tried: these steps come before the caller's port is
    // opened.
    EXPECT_EQ(f.fake.lines.connectionOpens + f.fake.lines.deviceOpens, 0);
  }
}

// "Unknown" names the link file on its second line, worded by what was
// found: nothing there, a directory, a file too large, one that cannot be read.
TEST(ReadCallerInfo, AnUnreadableLinkFileIsNamedByWhatWasFound) {
  using platform::FileError;
  struct Case {
    FileError error;
    const char* second;
  } const cases[] = {
      {FileError::kFileNotFound, "Looked for LINKTO.BBS in /srv/natter (File not found)"},
      {FileError::kIsDirectory, "LINKTO.BBS in /srv/natter is a directory"},
      {FileError::kTooLarge, "LINKTO.BBS in /srv/natter is larger than 64 KiB"},
      {FileError::kAccessDenied, "LINKTO.BBS in /srv/natter cannot be read (Access denied)"},
      {FileError::kDeviceError, "LINKTO.BBS in /srv/natter cannot be read (Device I/O error)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    DoorFixture f;
    f.fake.files.currentDirectory = "/srv/natter";
    // The open fails although the fixture put a good LINKTO.BBS in place, so the wording depends
    // on the error alone.
    f.fake.files.failOnOpen["LINKTO.BBS"] = c.error;
    EXPECT_EQ(f.ReadCallerInfoAlone(), 0);
    EXPECT_EQ(f.fake.process.reported, (std::vector<std::string>{"Unknown", c.second}));
  }
}

// The location comes from the link file as it is; an escape sequence or a
// bell in it must not act on the sysop's terminal or the BBS's log.
TEST(ReadCallerInfo, ControlBytesInAStageMessageShowAsQuestionMarks) {
  // Escape, bell, escape and delete make the four question marks in the expected text. The byte
  // 0x82 lies above them and is kept, being a letter in CP437, and so is the printable rest of the
  // sequences.
  const std::string location = "\x1b]0;owned\x07\x1b[2J\x7f\x82.SYS";
  for (bool remote : {false, true}) {
    SCOPED_TRACE(remote ? "remote: the screen is dark" : "local");
    DoorFixture f;
    f.fake.files.files["LINKTO.BBS"] = Lines(DoorSysLinkLines(location, remote ? "1" : "0"));
    f.fake.files.files[location] = Lines(DoorSys(remote ? "COM1:" : "COM0:", "Ann", "x"));
    // Ten bytes hold the port line and the start of the speed line. The details on later lines are
    // then missing, which brings up the message that quotes the location.
    f.fake.files.files[location].resize(10);
    EXPECT_EQ(f.ReadCallerInfoAlone(), 0);
    const std::string shown = "ErrPars ?]0;owned??[2J?\x82.SYS.";
    ASSERT_EQ(f.fake.process.reported.size(), 1u);
    EXPECT_EQ(f.fake.process.reported[0], shown);
    EXPECT_EQ(f.fake.console.RowText(1).substr(0, shown.size()), shown);
  }
}

TEST(ReadCallerInfo, TakesTheDetailsThroughTheFieldMaps) {
  DoorFixture f;
  // Blanks around the name are trimmed and the escape and bell bytes dropped, while the printable
  // [2J stays. In a stage message a control byte turns into a question mark instead.
  f.fake.files.files["DOOR.SYS"] = Lines(DoorSys("COM0:", "  Mary Ann\x1b[2J Smith\x07 ", "45"));
  EXPECT_EQ(f.ReadCallerInfoAlone(), -1);
  const DoorState& s = f.door.state;
  EXPECT_EQ(s.callerName, "Mary Ann[2J Smith");  // no control byte reaches the wall
  EXPECT_EQ(s.comPort, 0);
  EXPECT_EQ(s.minutesLeft, 45);
  EXPECT_EQ(s.secondsLeft, 30);
  EXPECT_EQ(s.portSpeed, 0);  // the port is locked (line 10 is 1) and no FOSSIL is used
  EXPECT_EQ(s.remotePort, 0);
  EXPECT_EQ(s.flowControl, 3);
  EXPECT_EQ(s.releaseOnExit, 1);
  EXPECT_EQ(s.dataBits, 8);
  EXPECT_EQ(s.stopBits, 1);
  EXPECT_TRUE(f.fake.display.started);  // a local caller: the sysop's screen is shown
  EXPECT_TRUE(f.fake.keyboard.started);
  // Four details, each from the file's start, and the file read from the
  // disk once.
  EXPECT_EQ(f.fake.files.textReads["DOOR.SYS"], 1);
}

TEST(ReadCallerInfo, DorinfoAddsTheLastNameFromTheNextLine) {
  for (auto [last, name] : {std::pair{"DOE", "JOHN DOE"}, std::pair{"", "JOHN"}}) {
    SCOPED_TRACE(name);
    DoorFixture f;
    f.fake.files.files["LINKTO.BBS"] =
        Lines({"DORINFO1.DEF", "07 01 25", "04 04 02", "12 01 06", "10 01 01 1", "05 01 07",
               "N81", "0", "3", "0", "1", "0"});
    f.fake.files.files["DORINFO1.DEF"] =
        Lines({"BBS", "SYSOP", "", "COM0", "9600 BAUD,N,8,1", "0", "JOHN", last, "City", "2",
               "100", "60", "-1"});
    EXPECT_EQ(f.ReadCallerInfoAlone(), -1);
    EXPECT_EQ(f.door.state.callerName, name);
    EXPECT_EQ(f.door.state.minutesLeft, 60);
    EXPECT_EQ(f.door.state.portSpeed, 9600);  // not locked: the speed as read
  }
}

TEST(ReadCallerInfo, AMinutesMapOfZeroGivesFifteenAndTheSpeedFollowsTheRules) {
  // Digits are read across a blank, so 1200 8 becomes 12008, and letters are left out. Flag 0
  // keeps the speed, or gives 0 when the port is locked. Flag 1 rounds as NormaliseSpeed does,
  // locked or not: 57600 becomes 38400 and -10 becomes 0. Flag 2 passes 57600 on as read.
  struct Case {
    std::string speed;
    std::string locked;
    std::string fossil;
    std::int32_t portSpeed;
  } cases[] = {
      {"9600 bps", "0", "0", 9600},  {"1200 8", "0", "0", 12008}, {"57600", "1", "0", 0},
      {"57600", "1", "1", 38400},    {"14400", "0", "1", 19200},  {"57600", "1", "2", 57600},
      {"-10", "0", "1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed + " locked " + c.locked + " fossil " + c.fossil);
    DoorFixture f;
    // WWIV's CHAIN.TXT: name on 2, port on 21, no minutes, speed on 20.
    std::vector<std::string> chain(21, "x");
    chain[1] = "SYSOP";
    chain[19] = c.speed;
    chain[20] = "0";
    f.fake.files.files["CHAIN.TXT"] = Lines(chain);
    f.fake.files.files["LINKTO.BBS"] =
        Lines({"CHAIN.TXT", "02 01 25", "21 01 2", "00 00 0", "14 01 01 1", "20 01 07", "N81",
               "0", "3", c.locked, "1", c.fossil});
    EXPECT_EQ(f.ReadCallerInfoAlone(), -1);
    EXPECT_EQ(f.door.state.minutesLeft, 15);
    EXPECT_EQ(f.door.state.portSpeed, c.portSpeed);
  }
}

TEST(ReadCallerInfo, ANameMapOfLineZeroReadsNoLine) {
  DoorFixture f;
  auto link = DoorSysLinkLines();
  link[1] = "00 01 25";
  link[2] = "00 04 02";  // the port from the current line, still empty
  f.fake.files.files["LINKTO.BBS"] = Lines(link);
  EXPECT_EQ(f.ReadCallerInfoAlone(), -1);
  EXPECT_EQ(f.door.state.callerName, "");
  EXPECT_EQ(f.door.state.comPort, 0);
}

TEST(ReadCallerInfo, ARemoteCallerOnTheBbsConnectionKeepsTheLocalScreenDark) {
  DoorFixture f;
  // With flag 1 the caller is on the BBS's connection, which is standard input and output, so
  // neither the sysop's screen nor the keyboard may be started on them.
  f.fake.files.files["LINKTO.BBS"] = Lines(DoorSysLinkLines("DOOR.SYS", "1"));
  f.fake.files.files["DOOR.SYS"] = Lines(DoorSys("COM1:"));
  EXPECT_EQ(f.ReadCallerInfoAlone(), -1);
  EXPECT_EQ(f.door.state.remotePort, 1);
  EXPECT_EQ(f.fake.lines.connectionOpens, 1);
  EXPECT_FALSE(f.fake.display.started);
  EXPECT_FALSE(f.fake.keyboard.started);
}

TEST(ReadCallerInfo, AMissingFossilConnectionStopsTheDoor) {
  DoorFixture f;
  // The files are fine here; the step that fails is the opening of the port, so the reason is
  // reported and nothing is sent.
  f.fake.lines.connectionPresent = false;
  f.fake.files.files["LINKTO.BBS"] = Lines(DoorSysLinkLines("DOOR.SYS", "1"));
  f.fake.files.files["DOOR.SYS"] = Lines(DoorSys("COM1:"));
  EXPECT_EQ(f.ReadCallerInfoAlone(), 0);
  ASSERT_EQ(f.fake.process.reported.size(), 1u);
  EXPECT_EQ(f.fake.process.reported[0], " SYSOP: Fossil was not initialized correctly.");
  EXPECT_TRUE(f.fake.line().received.empty());
}

}  // namespace
