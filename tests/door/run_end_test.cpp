// SPDX-License-Identifier: MIT
#include "door/run_end.h"

#include <gtest/gtest.h>

#include "door/drop_file.h"
#include "tests/door/door_fixture.h"

namespace {

using doortest::DoorFixture;
using doortest::DoorSys;
using doortest::DoorSysLinkLines;
using doortest::Lines;

// A node whose caller is remote: on the BBS's connection (FOSSIL flag 1) or on
// a serial device (flag 0), with link-file line 11 as given.
DoorFixture RemoteNode(const std::string& fossil, const std::string& release) {
  DoorFixture f;
  auto link = DoorSysLinkLines("DOOR.SYS", fossil);
  link[10] = release;
  f.fake.files.files["LINKTO.BBS"] = Lines(link);
  f.fake.files.files["DOOR.SYS"] = Lines(DoorSys("COM1:"));
  // Sixteen records of 80 zero bytes: a wall that exists before the visit and whose content can be
  // compared afterwards.
  f.Wall() = std::string(16 * 80, '\0');
  return f;
}

TEST(EndRun, ReleasesThePortOnlyWhenTheNodeAsks) {
  for (const char* release : {"1", "0"}) {
    SCOPED_TRACE(release);
    DoorFixture f = RemoteNode("1", release);
    f.fake.Caller("q", 1);
    EXPECT_EQ(f.Visit(), 0);
    EXPECT_EQ(f.fake.line().restores, release[0] == '1' ? 1 : 0);
  }
}

TEST(EndRun, EveryWayAVisitIsCutShortLeavesTheWallAlone) {
  // The text typed in these cases has no Enter, so nothing is ready for the wall when the visit
  // ends. The limit of 300 bytes lies past the frame and banner, which take about 100, so that
  // caller is lost further on in the output. The two idle cases set no end and rely on the idle
  // limit.
  struct Case {
    const char* what;
    std::function<void(DoorFixture&)> cut;
  } cases[] = {
      {"hang-up at the prompt", [](DoorFixture& f) { f.fake.line().hangUpAt = f.fake.clock.now + 5; }},
      {"hang-up while typing",
       [](DoorFixture& f) {
         f.fake.Caller("1", 1);
         f.fake.Caller("half a li", 2);
         f.fake.line().hangUpAt = f.fake.clock.now + 3;
       }},
      {"hang-up while the wall is sent", [](DoorFixture& f) { f.fake.line().sendLimit = 300; }},
      {"a stop request at the prompt", [](DoorFixture& f) { f.fake.waiter.stopAt = f.fake.clock.now + 5; }},
      {"a stop request while typing",
       [](DoorFixture& f) {
         f.fake.Caller("1", 1);
         f.fake.Caller("half a li", 2);
         f.fake.waiter.stopAt = f.fake.clock.now + 3;
       }},
      {"idle at the prompt", [](DoorFixture&) {}},
      {"idle while typing", [](DoorFixture& f) { f.fake.Caller("1", 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorFixture f = RemoteNode("1", "1");
    c.cut(f);
    EXPECT_EQ(f.Visit(), 0);
    EXPECT_EQ(f.Wall(), std::string(16 * 80, '\0'));
    EXPECT_EQ(f.fake.line().restores, 1);
  }
}

TEST(EndRun, IdleAtThePromptEndsJustAfterTwoMinutes) {
  DoorFixture f = RemoteNode("1", "1");
  const double start = f.fake.clock.now;
  EXPECT_EQ(f.Visit(), 0);
  // The two minutes pass on the fake clock. The lower bound is strict: the caller has the full 120
  // seconds, and the end follows within the next two.
  EXPECT_GT(f.fake.clock.now - start, 120);
  EXPECT_LT(f.fake.clock.now - start, 122);
}

TEST(OpenCallerPort, ADeviceThatCannotBeOpenedIsShownAndEndsTheVisitAtOnce) {
  DoorFixture f = RemoteNode("0", "1");
  // Flag 0 sends the open to COM1's device. Its failure text is shown on the sysop's screen and
  // the visit ends with status 0, before the frame is sent.
  f.fake.lines.deviceError = "COM1: /dev/ttyS0: No such file or directory";
  EXPECT_EQ(f.Visit(), 0);
  EXPECT_EQ(f.fake.lines.lastPort, 1);
  EXPECT_TRUE(f.fake.display.started);  // the sysop's terminal is standard output
  EXPECT_TRUE(f.Shows("COM1: /dev/ttyS0: No such file or directory"));
  for (int row = 1; row <= 24; ++row) {
    // find looks through the whole row, because the banner is indented and Shows, which compares
    // from column 1, would miss it.
    EXPECT_EQ(f.Row(row).find("Natterboard"), std::string::npos);  // the frame never came
  }
}

TEST(OpenCallerPort, WithoutADeviceNamedTheDefaultFlagUsesTheBbsConnection) {
  DoorFixture f = RemoteNode("0", "1");
  // With no device named, flag 0 falls back to the connection. The caller then owns standard input
  // and output, so the local screen and keyboard stay off just as with flag 1, and the connection
  // is restored at the end.
  f.fake.lines.deviceNamed = false;
  f.fake.Caller("q", 1);
  EXPECT_EQ(f.Visit(), 0);
  EXPECT_EQ(f.fake.lines.deviceOpens, 0);
  EXPECT_EQ(f.fake.lines.connectionOpens, 1);
  EXPECT_FALSE(f.fake.display.started) << "standard output is the caller's";
  EXPECT_FALSE(f.fake.keyboard.started);
  EXPECT_NE(f.fake.line().received.find("Natterboard"), std::string::npos);
  EXPECT_EQ(f.fake.line().restores, 1);
}

TEST(OpenCallerPort, WithoutADeviceOrAConnectionTheVisitEndsAtOnce) {
  DoorFixture f = RemoteNode("0", "1");
  f.fake.lines.deviceNamed = false;
  f.fake.lines.connectionPresent = false;
  EXPECT_EQ(f.Visit(), 0);
  EXPECT_EQ(f.fake.lines.deviceOpens, 0);
  EXPECT_EQ(f.fake.clock.now, 1000) << "no wait for a caller who is not there";
  EXPECT_EQ(f.fake.process.reported,
            std::vector<std::string>{
                "COM1: no device linked here, and standard input or output is closed"});
}

TEST(OpenCallerPort, ALocalVisitWithoutASysopTerminalStopsAtOnce) {
  DoorFixture f;  // port 0
  // A local visit needs the sysop's terminal. Without one it stops with status 1, before the wall
  // file is created.
  f.fake.keyboard.terminal = false;
  EXPECT_EQ(f.Visit(), 1);
  EXPECT_EQ(f.fake.process.reported,
            std::vector<std::string>{"no sysop terminal for a local visit"});
  EXPECT_EQ(f.fake.clock.now, 1000);
  EXPECT_FALSE(f.fake.display.started);
  // contains, not Wall(): Wall() goes through operator[], which would insert the missing file.
  EXPECT_FALSE(f.fake.files.files.contains("CONVERS.TXT"));
}

TEST(OpenCallerPort, ARemoteVisitNeedsNoSysopTerminal) {
  DoorFixture f = RemoteNode("1", "1");
  f.fake.keyboard.terminal = false;
  f.fake.Caller("q", 1);
  EXPECT_EQ(f.Visit(), 0);
  EXPECT_TRUE(f.fake.process.reported.empty());
}

// The wall file is first opened once the banner is out, and one that cannot
// be written stops the door there: the caller never types a line.
TEST(StartUp, AWallThatCannotBeWrittenStopsTheDoorAfterTheBanner) {
  struct Case {
    bool onOpen;
    platform::FileError error;
    const char* shown;
  } cases[] = {
      {false, platform::FileError::kAccessDenied, "Access denied"},
      {true, platform::FileError::kPathNotFound, "Path not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    DoorFixture f = RemoteNode("1", "1");
    f.fake.files.currentDirectory = "/srv/bbs/node1";
    (c.onOpen ? f.fake.files.failOnOpen : f.fake.files.failOnWrite)["CONVERS.TXT"] = c.error;
    // These keys would post a line if the door went on. They stay unused, and the clock stays at
    // its start value of 1000, because the stop comes before the first wait.
    f.fake.Caller("1", 1);
    f.fake.Caller("hello\r", 2);
    EXPECT_EQ(f.Visit(), 1);
    // The kind of failure, then the file.
    EXPECT_EQ(f.fake.process.reported,
              (std::vector<std::string>{c.shown, "File: CONVERS.TXT in /srv/bbs/node1"}));
    EXPECT_EQ(f.fake.line().received, doortest::kFrameAndBanner)
        << "the caller was never asked for anything";
    EXPECT_EQ(f.fake.clock.now, 1000);
    EXPECT_EQ(f.fake.line().restores, 1);
  }
}

// A socket door under a BBS that gives it no console shows its local screen
// nowhere: a failed post goes to standard error as well, where the BBS logs it.
TEST(StartUp, AFailedPostOnADarkLocalScreenGoesToStandardError) {
  DoorFixture f = RemoteNode("0", "1");
  f.fake.files.currentDirectory = "/srv/bbs/node1";
  f.fake.display.shown = false;
  f.fake.Caller("1", 1);
  f.fake.Caller("kept?\r", 2);
  // The exclusive lock, asked for when the typed line is posted, is the moment at which the disk
  // becomes full. Failing earlier would stop the door at start-up, as in the test above, and not
  // at the post.
  f.fake.files.onLock = [&f](const std::string& request) {
    if (request.starts_with("X "))
      f.fake.files.failOnWrite["CONVERS.TXT"] = platform::FileError::kDiskFull;
  };
  EXPECT_EQ(f.Visit(), 1);
  EXPECT_TRUE(f.fake.display.started);
  EXPECT_EQ(f.fake.process.reported,
            (std::vector<std::string>{"Disk full", "File: CONVERS.TXT in /srv/bbs/node1"}));
}

TEST(OpenCallerPort, TheDeviceGetsTheLinkFileSettings) {
  DoorFixture f = RemoteNode("0", "1");
  auto link = DoorSysLinkLines("DOOR.SYS", "0");
  link[6] = "E71";
  link[8] = "2";
  link[9] = "0";  // not locked: the drop file's speed is set
  f.fake.files.files["LINKTO.BBS"] = Lines(link);
  f.fake.Caller("q", 1);
  EXPECT_EQ(f.Visit(), 0);
  const platform::LineSettings& s = f.fake.lines.lastSettings;
  EXPECT_EQ(s.dataBits, 7);
  EXPECT_EQ(s.parity, 2);
  EXPECT_EQ(s.stopBits, 1);
  EXPECT_EQ(s.speed, 38400);
  EXPECT_EQ(s.flowControl, 2);
}

}  // namespace
