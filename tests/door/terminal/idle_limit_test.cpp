// SPDX-License-Identifier: MIT
// The idle watchdog of both waits, on the hand-moved clock: the waits sleep
// until the limit is due and end the run there, midnight or not.
#include <gtest/gtest.h>

#include "door/terminal/colour_output.h"
#include "door/terminal/input.h"
#include "tests/door/terminal/door_rig.h"

namespace {

using terminal_test::DoorRig;
using terminal_test::Visible;

// Reads the clock at the moment ProgramEnded is thrown to pin down each limit. Waiting is what
// moves the fake clock, so the final reading is the limit itself, and the waiter's count shows
// whether the code slept or polled. GetKey gives up just after 120 seconds, InputLine at exactly
// 120, and in both an input that is taken starts the count again.
constexpr double kStart = 1000;  // the fake clock's first reading

TEST(IdleLimit, GetKeyEndsJustPastOneHundredTwentySecondsWithoutSpinning) {
  for (bool remote : {false, true}) {
    SCOPED_TRACE(remote);
    DoorRig rig;
    if (remote) rig.Remote();
    EXPECT_THROW(GetKey(rig.door), fakes::ProgramEnded);
    // Exactly 120 seconds is still inside GetKey's limit; the end must fall after 1120 and no
    // later than 1120.1.
    EXPECT_GT(rig.fake.clock.now, kStart + 120);
    EXPECT_LE(rig.fake.clock.now, kStart + 120.1);
    // Two sleeps are allowed, one up to the limit and one just past it; a polling loop would need
    // many more.
    EXPECT_LE(rig.fake.waiter.waits, 2);
  }
}

TEST(IdleLimit, InputLineEndsAtOneHundredTwentySeconds) {
  DoorRig rig;
  rig.Remote();
  EXPECT_THROW(InputLine(rig.door, 73), fakes::ProgramEnded);
  EXPECT_EQ(rig.fake.clock.now, kStart + 120);
  EXPECT_EQ(rig.fake.waiter.waits, 1);
}

// The idle end is silent on both screens: what was shown before stays as it
// was, and only the visit's end in the log says why.
TEST(IdleLimit, TheVisitEndsWithoutAMessage) {
  for (bool atPrompt : {true, false}) {
    SCOPED_TRACE(atPrompt ? "GetKey" : "InputLine");
    DoorRig rig;
    rig.Remote();
    Send(rig.door, "shown before");
    // InputLine draws its cursor block before it starts to wait, while GetKey sends nothing until
    // a key comes.
    const std::string sent = rig.Received() + (atPrompt ? "" : "\xDE\b");
    EXPECT_THROW(atPrompt ? GetKey(rig.door) : InputLine(rig.door, 73), fakes::ProgramEnded);
    EXPECT_EQ(rig.Received(), sent) << Visible(rig.Received());
    EXPECT_EQ(rig.Console().Row(), 1);
    EXPECT_EQ(rig.door.state.visitEnd, "idle");
  }
}

TEST(IdleLimit, KeysBeforeTheLimitAreTaken) {
  struct Case {
    double after;
    bool getKeyTakesIt;
    bool inputLineTakesIt;
  };
  // The key at 120 separates the two limits: GetKey is still waiting at that moment and takes it,
  // but InputLine ends the run there.
  const Case cases[] = {{119, true, true}, {119.9, true, true}, {120, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    DoorRig key;
    key.fake.Key("k", c.after);
    if (c.getKeyTakesIt) {
      EXPECT_EQ(GetKey(key.door), "k");
    } else {
      EXPECT_THROW(GetKey(key.door), fakes::ProgramEnded);
    }
    DoorRig line;
    line.fake.Key("k", c.after);
    // Enter is due together with the letter, so the line can finish without a further wait that
    // would blur the result.
    line.fake.Key("\r", c.after);
    if (c.inputLineTakesIt) {
      EXPECT_EQ(InputLine(line.door, 73), "k");
    } else {
      EXPECT_THROW(InputLine(line.door, 73), fakes::ProgramEnded);
    }
  }
}

TEST(IdleLimit, InputLineCountsFromTheLastInput) {
  DoorRig rig;
  rig.Remote();
  rig.fake.Caller("a", 100);
  rig.fake.Caller("b", 219);
  EXPECT_THROW(InputLine(rig.door, 73), fakes::ProgramEnded);
  // The b comes 119 seconds after the a, just in time, and restarts the count: 1219 + 120 = 1339.
  EXPECT_EQ(rig.fake.clock.now, kStart + 219 + 120);
}

TEST(IdleLimit, AWaitAcrossMidnightKeepsItsLimit) {
  {
    DoorRig rig;
    // 86390 is ten seconds before midnight, so the time of day falls back to zero during the wait.
    // Only the time of day is set; the reading in now still counts from kStart.
    rig.fake.clock.SetTimeOfDay(86390);
    EXPECT_THROW(GetKey(rig.door), fakes::ProgramEnded);
    EXPECT_GT(rig.fake.clock.now, kStart + 120);
    EXPECT_LE(rig.fake.clock.now, kStart + 120.1);
  }
  {
    DoorRig rig;
    rig.Remote();
    rig.fake.clock.SetTimeOfDay(86390);
    rig.fake.Caller("a", 30);  // twenty seconds past midnight
    EXPECT_THROW(InputLine(rig.door, 73), fakes::ProgramEnded);
    EXPECT_EQ(rig.fake.clock.now, kStart + 30 + 120);
    // The wait ended 150 seconds after 86390, which is 140 seconds into the new day.
    EXPECT_LT(rig.fake.clock.TimeOfDay(), 86390);
  }
}

TEST(IdleLimit, EachChatKeyStartsAFreshLimit) {
  DoorRig rig;
  rig.Remote();
  rig.door.state.chatState = 2;
  // The gaps are 100, 100, 110 and 110 seconds, each under the limit although the chat lasts 420
  // in all. Keys from either side count.
  rig.fake.Caller("a", 100);
  rig.fake.Key("b", 200);
  rig.fake.Caller("c", 310);
  rig.fake.Key("\x14", 420);
  EXPECT_EQ(GetKey(rig.door), "?");
}

TEST(IdleLimit, AnIdleChatEndsTheRun) {
  DoorRig rig;
  rig.Remote();
  rig.door.state.chatState = 2;
  rig.fake.Caller("a", 100);
  EXPECT_THROW(GetKey(rig.door), fakes::ProgramEnded);
  // The last key came at 100, so the chat runs out just after 100 + 120 = 220 seconds.
  EXPECT_GT(rig.fake.clock.now, kStart + 220);
  EXPECT_LE(rig.fake.clock.now, kStart + 220.1);
}

}  // namespace
