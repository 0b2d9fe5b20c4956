// SPDX-License-Identifier: MIT
// The waiter sleeps on its inputs: it wakes for a readable or hung-up
// descriptor and for a signal, and otherwise costs no passes.
#include "platform/posix/posix_waiter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_host.h"
#include "platform/posix/signals.h"

namespace platform::posix {
namespace {

class PosixWaiterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(ends), 0);
    InstallSignalHandlers();
    registry.Watch(SignalPipe());
    registry.Watch(ends[0]);
  }
  void TearDown() override {
    close(ends[0]);
    if (ends[1] >= 0) close(ends[1]);
  }
  // Seconds one WaitForInput(`seconds`) took while `action` ran 100 ms into
  // it. A wait under a second is the clock-driven kind that a menu makes.
  template <typename Action>
  double WaitWhile(Action action, double seconds = 10) {
    std::thread helper([action] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      action();
    });
    const double start = clock.Monotonic();
    waiter.WaitForInput(seconds);
    const double elapsed = clock.Monotonic() - start;
    helper.join();
    return elapsed;
  }

  // The passes a loop takes to wait out `seconds`, as a program's loop waits
  // for its next moment; stopped at 1000, which only a spinning wait reaches.
  int PassesToWaitOut(double seconds) {
    int passes = 0;
    const double end = clock.Monotonic() + seconds;
    while (clock.Monotonic() < end && passes < 1000) {
      waiter.WaitForInput(end - clock.Monotonic());
      ++passes;
    }
    return passes;
  }

  // A wait of 1.2 s in which nothing happens ends once they are over, on the
  // alarm; and a loop that waits out 1.5 s takes a handful of passes.
  void ExpectLongWaitsEndOnTheAlarm() {
    const double start = clock.Monotonic();
    waiter.WaitForInput(1.2);
    const double elapsed = clock.Monotonic() - start;
    EXPECT_GE(elapsed, 1.19);
    EXPECT_LT(elapsed, 5);
    EXPECT_LE(PassesToWaitOut(1.5), 5);
  }

  int ends[2] = {-1, -1};
  PollRegistry registry;
  PosixClock clock;
  PosixKeyboard keyboard{clock};  // never started: stdin is not watched
  PosixWaiter waiter{registry, keyboard};
};

// Each wakes a long wait (poll() with the alarm) and a short one (the epoll
// instance). A long one that slept through would take its 10 s; a short one
// that slept through would end on its timeout finding nothing, which the
// registry's record of the wait shows whatever the machine's load.
constexpr double kLongWait = 10;
constexpr double kShortWait = 0.9;
constexpr double kWaits[] = {kLongWait, kShortWait};

TEST_F(PosixWaiterTest, WakesWhenAWatchedDescriptorIsReadable) {
  const int writeEnd = ends[1];
  for (double seconds : kWaits) {
    SCOPED_TRACE(seconds);
    EXPECT_LT(WaitWhile([writeEnd] { ASSERT_EQ(write(writeEnd, "x", 1), 1); }, seconds), 5);
    EXPECT_TRUE(registry.LastEvents(ends[0]) & POLLIN);
    char byte = 0;
    ASSERT_EQ(read(ends[0], &byte, 1), 1);
  }
}

TEST_F(PosixWaiterTest, WakesWhenAWatchedDescriptorHangsUp) {
  for (double seconds : kWaits) {
    SCOPED_TRACE(seconds);
    int writeEnd = ends[1];
    ends[1] = -1;
    EXPECT_LT(WaitWhile([&writeEnd] { close(writeEnd); }, seconds), 5);
    EXPECT_TRUE(registry.LastEvents(ends[0]) & POLLHUP);
    // A fresh pipe for the next wait.
    registry.Unwatch(ends[0]);
    close(ends[0]);
    ASSERT_EQ(pipe(ends), 0);
    registry.Watch(ends[0]);
  }
}

TEST_F(PosixWaiterTest, WakesForASignalWhicheverThreadTakesIt) {
  EXPECT_LT(WaitWhile([] { kill(getpid(), SIGWINCH); }), 5);
  EXPECT_FALSE(waiter.StopRequested());
}

// A plain file is always readable, as poll() reports it; the epoll instance
// does not take one, and a short wait still reports it rather than sleeping
// through it.
TEST_F(PosixWaiterTest, APlainFileWakesAtOnceAsPollReportsIt) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  registry.Watch(fileno(file));
  waiter.WaitForInput(kShortWait);
  EXPECT_TRUE(registry.LastEvents(fileno(file)) & POLLIN);
  registry.Unwatch(fileno(file));
  std::fclose(file);
}

// The epoll instance keeps the descriptors from wait to wait; one closed and
// its number given to a new pipe between two waits is the new pipe's from
// then on.
TEST_F(PosixWaiterTest, ANumberGivenToANewDescriptorIsWatchedAnew) {
  const int oldWriteEnd = ends[1];
  WaitWhile([oldWriteEnd] { ASSERT_EQ(write(oldWriteEnd, "x", 1), 1); }, kShortWait);
  EXPECT_TRUE(registry.LastEvents(ends[0]) & POLLIN);
  const int readNumber = ends[0];
  registry.Unwatch(ends[0]);
  close(ends[0]);
  close(ends[1]);
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(ends[0], readNumber) << "the new pipe takes the freed numbers";
  registry.Watch(ends[0]);
  const int writeEnd = ends[1];
  WaitWhile([writeEnd] { ASSERT_EQ(write(writeEnd, "x", 1), 1); }, kShortWait);
  EXPECT_TRUE(registry.LastEvents(ends[0]) & POLLIN);
}

TEST_F(PosixWaiterTest, SleepsWhileNothingHappens) {
  // A loop that waits out 300 ms takes a handful of passes; a spinning one
  // would take many thousands.
  EXPECT_LE(PassesToWaitOut(0.3), 5);
}

// A wait of a second or more ends on an alarm that stays set from wait to
// wait: it rings at the deadline, and a nearer deadline brings it forward.
TEST_F(PosixWaiterTest, ALongWaitEndsAtItsDeadlineEvenANearerOne) {
  // The first wait sets the alarm 10 s ahead and ends on input.
  const int writeEnd = ends[1];
  EXPECT_LT(WaitWhile([writeEnd] { ASSERT_EQ(write(writeEnd, "x", 1), 1); }), 5);
  char byte = 0;
  ASSERT_EQ(read(ends[0], &byte, 1), 1);
  // Nothing happens now: the wait ends when its own 1.2 s are over.
  ExpectLongWaitsEndOnTheAlarm();
}

#if defined(__linux__)
// A long wait with only a line and the signals to watch sleeps in the line's
// read: the bytes wait in the registry for the line, and every kind of wake
// still ends it.
class PosixWaiterReadTest : public PosixWaiterTest {
 protected:
  void SetUp() override {
    PosixWaiterTest::SetUp();
    registry.LetWaiterRead(ends[0]);
  }
  std::string ReadAhead() {
    char bytes[16];
    return std::string(bytes, registry.TakeReadAhead(ends[0], bytes, sizeof bytes));
  }
  bool PipeEmpty() {
    pollfd entry{ends[0], POLLIN, 0};
    return poll(&entry, 1, 0) == 0;
  }
};

TEST_F(PosixWaiterReadTest, WhatArrivesWaitsForTheLine) {
  const int writeEnd = ends[1];
  EXPECT_LT(WaitWhile([writeEnd] { ASSERT_EQ(write(writeEnd, "ab", 2), 2); }), 5);
  EXPECT_TRUE(registry.LastEvents(ends[0]) & POLLIN);
  EXPECT_TRUE(PipeEmpty()) << "the wait read the bytes itself";
  EXPECT_EQ(ReadAhead(), "ab");
  EXPECT_EQ(ReadAhead(), "");
}

TEST_F(PosixWaiterReadTest, TheEndOfInputIsAHangUp) {
  int writeEnd = ends[1];
  ends[1] = -1;
  EXPECT_LT(WaitWhile([&writeEnd] { close(writeEnd); }), 5);
  EXPECT_TRUE(registry.LastEvents(ends[0]) & POLLHUP);
}

// Whether the signal lands on the sleeping thread or on another one, the
// read ends, and the descriptor is left blocking as it was.
TEST_F(PosixWaiterReadTest, ASignalEndsTheReadOnAnyThread) {
  const pthread_t sleeper = pthread_self();
  const auto onSleeper = [sleeper] { pthread_kill(sleeper, SIGWINCH); };
  const auto onHelper = [] { pthread_kill(pthread_self(), SIGWINCH); };
  EXPECT_LT(WaitWhile(onSleeper), 5);
  EXPECT_LT(WaitWhile(onHelper), 5);
  EXPECT_FALSE(fcntl(ends[0], F_GETFL) & O_NONBLOCK);
  EXPECT_FALSE(waiter.StopRequested());
  // The read took nothing: a byte sent now is the next wait's.
  const int writeEnd = ends[1];
  EXPECT_LT(WaitWhile([writeEnd] { ASSERT_EQ(write(writeEnd, "x", 1), 1); }), 5);
  EXPECT_EQ(ReadAhead(), "x");
}

TEST_F(PosixWaiterReadTest, TheAlarmEndsTheRead) {
  ExpectLongWaitsEndOnTheAlarm();
}

// A descriptor that is non-blocking would not sleep in a read: it is waited
// on with poll(), and a loop over it still takes a handful of passes.
TEST_F(PosixWaiterReadTest, ANonBlockingDescriptorKeepsPoll) {
  ASSERT_EQ(fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK), 0);
  registry.LetWaiterRead(ends[0]);  // the flags are asked again
  const int writeEnd = ends[1];
  EXPECT_LT(WaitWhile([writeEnd] { ASSERT_EQ(write(writeEnd, "x", 1), 1); }), 5);
  EXPECT_TRUE(registry.LastEvents(ends[0]) & POLLIN);
  EXPECT_EQ(ReadAhead(), "") << "poll() leaves the byte to the line";
  char byte = 0;
  ASSERT_EQ(read(ends[0], &byte, 1), 1);
  EXPECT_LE(PassesToWaitOut(1.5), 5);
}

// A stop signalled before the wait began leaves it at once, even though the
// read would sleep. Exits 0 when it did.
[[noreturn]] void WaitInReadAfterAStop() {
  int ends[2];
  if (pipe(ends) != 0) std::_Exit(2);
  InstallSignalHandlers();
  PollRegistry registry;
  PosixClock clock;
  PosixKeyboard keyboard(clock);
  PosixWaiter waiter(registry, keyboard);
  registry.Watch(SignalPipe());
  registry.Watch(ends[0]);
  registry.LetWaiterRead(ends[0]);
  kill(getpid(), SIGTERM);
  const double start = clock.Monotonic();
  waiter.WaitForInput(30);  // a wake missed would sleep the 30 s out
  std::_Exit(waiter.StopRequested() && clock.Monotonic() - start < 25 ? 0 : 1);
}

TEST(PosixSignals, AStopBeforeAWaitInReadEndsItAtOnce) {
  EXPECT_EXIT(WaitInReadAfterAStop(), testing::ExitedWithCode(0), "");
}
#endif

// The stop flags stay set for the rest of the process: each case runs in a
// child of its own.
TEST(PosixSignals, TermAndIntAskForAStop) {
  for (int signalNumber : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signalNumber);
    EXPECT_EXIT(
        {
          PosixHost posix(24);
          kill(getpid(), signalNumber);
          posix.host().waiter.WaitForInput(30);  // the pipe is already readable
          std::_Exit(posix.host().waiter.StopRequested() && StopSignalled() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST(PosixSignals, HangUpIsFlaggedAndStops) {
  EXPECT_EXIT(
      {
        PosixHost posix(24);
        kill(getpid(), SIGHUP);
        posix.host().waiter.WaitForInput(30);
        std::_Exit(HangUpSignalled() && !StopSignalled() && posix.host().waiter.StopRequested()
                       ? 0
                       : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(PosixSignals, FatalSignalRestoresThenDiesOfIt) {
  for (int signalNumber : {SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(signalNumber);
    EXPECT_EXIT(
        {
          InstallSignalHandlers();
          SetEmergencyRestore([] { [[maybe_unused]] ssize_t n = write(2, "restored\n", 9); });
          raise(signalNumber);
        },
        testing::KilledBySignal(signalNumber), "restored");
  }
}

TEST(PosixSignals, WritingToAClosedPipeFailsInsteadOfKilling) {
  InstallSignalHandlers();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  EXPECT_EQ(write(ends[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(ends[1]);
}

}  // namespace
}  // namespace platform::posix
