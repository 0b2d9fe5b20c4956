// SPDX-License-Identifier: MIT
// The carrier answer a quiet line holds between its looks: what lets go of
// it, and that a caller gone meanwhile is still found.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <functional>

#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_line_connection.h"
#include "platform/posix/posix_terminal.h"
#include "platform/posix/posix_waiter.h"
#include "platform/posix/signals.h"
#include "tests/platform/posix/pty_pair.h"

namespace {

using platform::posix::OpenConnectionOn;
using platform::posix::PollRegistry;
using serial_test::PtyPair;

// A connection on a pty in a program that sleeps in the waiter, as the
// door's is.
struct WaitingLine {
  PtyPair pty;
  PollRegistry registry;
  platform::posix::PosixClock clock;
  platform::posix::PosixKeyboard keyboard{clock, -1};
  platform::posix::PosixWaiter waiter{registry, keyboard};
  std::unique_ptr<platform::SerialLine> line = OpenConnectionOn(registry, pty.slave(), pty.slave());
};

TEST(CarrierHold, AQuietLineHoldsUntilItReadsWritesOrWaits) {
  struct Case {
    const char* what;
    std::function<void(WaitingLine&)> act;
  };
  const Case cases[] = {
      {"read", [](WaitingLine& w) { w.line->HasInput(); }},
      {"purge", [](WaitingLine& w) { w.line->Purge(); }},
      {"write", [](WaitingLine& w) { w.line->Flush(); }},
      {"wait", [](WaitingLine& w) { w.waiter.WaitForInput(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WaitingLine w;
    ASSERT_TRUE(w.line);
    EXPECT_FALSE(w.line->CarrierHeld()) << "held before any look";
    ASSERT_FALSE(w.line->CarrierLost());
    EXPECT_TRUE(w.line->CarrierHeld());
    // Only queueing bytes changes nothing a look would find.
    w.line->Send("queued");
    EXPECT_TRUE(w.line->CarrierHeld());
    c.act(w);
    EXPECT_FALSE(w.line->CarrierHeld());
    EXPECT_FALSE(w.line->CarrierLost());
  }
}

// A caller who hangs up while the answer is held is found at the next wait
// or read, which let go of it, as before any hold.
TEST(CarrierHold, AHangUpIsFoundOnceTheLineWaitsOrReads) {
  for (const bool byWait : {true, false}) {
    SCOPED_TRACE(byWait ? "wait" : "read");
    WaitingLine w;
    ASSERT_FALSE(w.line->CarrierLost());
    w.pty.CloseMaster();
    if (byWait) {
      w.waiter.WaitForInput(1);
    } else {
      ASSERT_TRUE(PtyPair::WaitReadable(w.pty.slave()));
      EXPECT_FALSE(w.line->HasInput());
    }
    EXPECT_FALSE(w.line->CarrierHeld());
    EXPECT_TRUE(w.line->CarrierLost());
    EXPECT_FALSE(w.line->CarrierHeld());
  }
}

// The door sends what it queued before it waits for something other than
// input (another node's lock); when there was nothing to send, the next
// carrier test must look all the same, as the caller may leave meanwhile.
TEST(CarrierHold, AFlushOfNothingLetsTheNextTestLook) {
  WaitingLine w;
  ASSERT_FALSE(w.line->CarrierLost());
  ASSERT_TRUE(w.line->CarrierHeld());
  EXPECT_TRUE(w.line->Flush());
  w.pty.CloseMaster();
  EXPECT_TRUE(serial_test::LostWithinASecond(*w.line));
}

// A line used without the waiter (a test, a tool) is looked at by time, and
// holds nothing.
TEST(CarrierHold, NoHoldWithoutAWaiter) {
  PtyPair pty;
  PollRegistry registry;
  auto line = OpenConnectionOn(registry, pty.slave(), pty.slave());
  ASSERT_FALSE(line->CarrierLost());
  EXPECT_FALSE(line->CarrierHeld());
}

TEST(CarrierHoldDeathTest, AHangUpSignalEndsTheHoldAtOnce) {
  EXPECT_EXIT(
      {
        platform::posix::InstallSignalHandlers();
        WaitingLine w;
        const bool held = !w.line->CarrierLost() && w.line->CarrierHeld();
        raise(SIGHUP);
        _exit(held && !w.line->CarrierHeld() && w.line->CarrierLost() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
