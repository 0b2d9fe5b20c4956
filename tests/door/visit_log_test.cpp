// SPDX-License-Identifier: MIT
// The visit log: one line per visit in NATTER.LOG, whatever way it ends.
#include "door/visit_log.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/door/door_fixture.h"

namespace {

using doortest::DoorFixture;
using doortest::DoorSys;
using doortest::DoorSysLinkLines;
using doortest::Lines;

// Runs whole visits against fake files, clock and line, then compares NATTER.LOG byte for byte.
// RemoteNode prepares a remote caller, a test scripts what that caller does or what fails, and
// Visit plays it through to the end that the log line must name. The last test skips the visit and
// formats a hand-made DoorState directly.
constexpr const char* kStamp = "2026-05-01T12:00:00+02:00";

// A remote caller on the BBS's connection.
DoorFixture RemoteNode() {
  DoorFixture f;
  // LINKTO.BBS names DOOR.SYS, so both must be in place before Visit; a later test removes
  // DOOR.SYS to stop the visit early.
  f.fake.files.files["LINKTO.BBS"] = Lines(DoorSysLinkLines("DOOR.SYS", "1"));
  f.fake.files.files["DOOR.SYS"] = Lines(DoorSys("COM1:"));
  return f;
}

// The caller chooses `key` and types `line` with Enter.
void Types(DoorFixture& f, const std::string& key, const std::string& line) {
  f.fake.Caller(key, 1);
  f.fake.Caller(line + "\r", 2);
}

TEST(VisitLog, EveryWayAVisitEndsIsOneLine) {
  struct Case {
    const char* end;
    // Several cases share one `end`, because the same word is expected whether the visit stops at
    // the menu or in the input line.
    std::function<void(DoorFixture&)> visit;
  } cases[] = {
      {"entry says", [](DoorFixture& f) { Types(f, "1", "hello"); }},
      {"entry screams", [](DoorFixture& f) { Types(f, "9", "AAAH"); }},
      {"quit", [](DoorFixture& f) { f.fake.Caller("q", 1); }},
      {"short line", [](DoorFixture& f) { Types(f, "1", "hi"); }},
      {"hang-up", [](DoorFixture& f) { f.fake.line().hangUpAt = f.fake.clock.now + 5; }},
      {"hang-up",
       [](DoorFixture& f) {
         f.fake.Caller("1", 1);
         f.fake.line().hangUpAt = f.fake.clock.now + 3;
       }},
      {"hang-up",  // SIGHUP: the stop request and the lost carrier at once
       [](DoorFixture& f) {
         // Both fall due at the same moment, and the log must name the hang-up, not the stop
         // signal.
         f.fake.waiter.stopAt = f.fake.clock.now + 5;
         f.fake.line().hangUpAt = f.fake.clock.now + 5;
       }},
      {"idle", [](DoorFixture&) {}},
      {"idle", [](DoorFixture& f) { f.fake.Caller("1", 1); }},
      {"stop signal", [](DoorFixture& f) { f.fake.waiter.stopAt = f.fake.clock.now + 5; }},
      {"file error: Disk full",
       [](DoorFixture& f) {
         // No key is typed here, yet the expected end is the file error and not "idle": the
         // failure shows before the caller is waited for.
         f.fake.files.failOnWrite["CONVERS.TXT"] = platform::FileError::kDiskFull;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    // A new fixture for each case starts without a log, so the comparison also proves that exactly
    // one line was written.
    DoorFixture f = RemoteNode();
    c.visit(f);
    f.Visit();
    EXPECT_EQ(f.fake.files.files["NATTER.LOG"],
              std::string(kStamp) + " node 0 \"John Doe\" " + c.end + "\n");
  }
}

TEST(VisitLog, LinesOfLaterVisitsAreAppended) {
  DoorFixture f = RemoteNode();
  f.fake.files.files["NATTER.LOG"] = "an older line\n";
  f.fake.Caller("q", 1);
  f.Visit();
  EXPECT_EQ(f.fake.files.files["NATTER.LOG"],
            "an older line\n" + std::string(kStamp) + " node 0 \"John Doe\" quit\n");
}

TEST(VisitLog, ALogThatCannotBeWrittenNeverStopsAVisit) {
  DoorFixture f = RemoteNode();
  f.fake.files.failOnWrite["NATTER.LOG"] = platform::FileError::kAccessDenied;
  Types(f, "1", "hello");
  EXPECT_EQ(f.Visit(), 0);
  // The entry's text still lands in record 16, at offset 1200, although the log was refused.
  EXPECT_EQ(doortest::Record("`0hello"), f.Wall().substr(15 * 80, 80));
  EXPECT_TRUE(f.fake.process.reported.empty());
}

TEST(VisitLog, IsInTheDoorDirectory) {
  DoorFixture f = RemoteNode();
  // One 80-byte record: the directory's 12 characters and 68 blanks.
  f.fake.files.files["SETUP.CFG"] = "/srv/natter/" + std::string(68, ' ');
  f.fake.Caller("q", 1);
  f.Visit();
  // contains() is used because operator[] would add the very entry being looked for.
  EXPECT_TRUE(f.fake.files.files.contains("/srv/natter/NATTER.LOG"));
  EXPECT_FALSE(f.fake.files.files.contains("NATTER.LOG"));
}

TEST(VisitLog, AVisitStoppedBeforeTheDoorDirectoryIsKnownIsNotLogged) {
  DoorFixture f = RemoteNode();
  f.fake.files.files.erase("DOOR.SYS");
  EXPECT_EQ(f.Visit(), 0);  // the stage message
  EXPECT_FALSE(f.fake.files.files.contains("NATTER.LOG"));
}

TEST(VisitLogLine, KeepsTheNameToPrintableAscii) {
  DoorState state;
  state.nodeNumber = 12;
  state.visitEnd = "entry winks";
  // Quotes, backslashes and bytes outside printable ASCII become \x and two capital hex digits. CR
  // LF in a name therefore shows as \x0D\x0A and cannot start a second log line.
  struct Case {
    const char* name;
    const char* shown;
  } cases[] = {
      {"John Doe", "\"John Doe\""},
      {"M\x81ller", "\"M\\x81ller\""},
      {"evil\x1b[2J\r\nforged", "\"evil\\x1B[2J\\x0D\\x0Aforged\""},
      {"say \"hi\" \\o/", "\"say \\x22hi\\x22 \\x5Co/\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.callerName = c.name;
    EXPECT_EQ(VisitLogLine(state, kStamp),
              std::string(kStamp) + " node 12 " + c.shown + " entry winks");
  }
}

}  // namespace
