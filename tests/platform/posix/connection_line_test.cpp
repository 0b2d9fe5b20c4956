// SPDX-License-Identifier: MIT
// The BBS's connection as the caller's line: raw mode for the visit, bytes
// both ways, hang-ups, type-ahead, and standard input and output in a child.
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/posix/posix_line_connection.h"
#include "platform/posix/posix_line_io.h"
#include "platform/posix/posix_lines.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_terminal.h"
#include "platform/posix/posix_waiter.h"
#include "platform/posix/signals.h"
#include "tests/fixtures/flooder.h"
#include "tests/platform/posix/pty_pair.h"

namespace {

using platform::posix::OpenConnectionOn;
using platform::posix::PollRegistry;
using platform::posix::PosixLines;
using serial_test::LostWithinASecond;
using serial_test::PtyPair;
using serial_test::SameSettings;

bool IsRaw(const termios& t) {
  return (t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (t.c_oflag & OPOST) == 0 &&
         (t.c_iflag & (ICRNL | IXON | ISTRIP)) == 0 && (t.c_cflag & CSIZE) == CS8;
}

// Everything the line received, waiting on `fd` until `count` bytes came.
std::string ReadAll(platform::SerialLine& line, int fd, std::size_t count) {
  std::string bytes;
  while (bytes.size() < count && (line.HasInput() || PtyPair::WaitReadable(fd))) {
    while (line.HasInput()) bytes.push_back(static_cast<char>(line.ReadByte()));
  }
  return bytes;
}

TEST(LineConnection, RawForTheVisitAndPutBackOnEveryWayOut) {
  PtyPair pty;
  const termios before = pty.Settings();
  ASSERT_FALSE(IsRaw(before));
  PollRegistry registry;
  {
    auto line = OpenConnectionOn(registry, pty.slave(), pty.slave());
    ASSERT_TRUE(line);
    EXPECT_TRUE(IsRaw(pty.Settings()));
    EXPECT_EQ(registry.Descriptors(), std::vector<int>{pty.slave()});
    // The fatal-signal path puts it back while the line still exists.
    PosixLines::RestoreConnectionNow();
    EXPECT_TRUE(SameSettings(pty.Settings(), before));
  }
  EXPECT_TRUE(registry.Descriptors().empty());
  {
    auto line = OpenConnectionOn(registry, pty.slave(), pty.slave());
    line->Restore();
    EXPECT_TRUE(SameSettings(pty.Settings(), before));
  }
  {
    // Dropped without Restore (the node keeps its port): still put back.
    auto line = OpenConnectionOn(registry, pty.slave(), pty.slave());
    ASSERT_TRUE(IsRaw(pty.Settings()));
  }
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
}

// Read and write sides on two terminals: each is made raw and each gets its
// own settings back, however many descriptors share the first one.
TEST(LineConnection, TwoTerminalsAreEachRawAndPutBack) {
  PtyPair in;
  PtyPair out;
  termios cooked = out.Settings();
  cooked.c_lflag &= ~static_cast<tcflag_t>(ECHOE);  // tells the two apart
  out.Apply(cooked);
  const termios inBefore = in.Settings();
  const termios outBefore = out.Settings();
  ASSERT_FALSE(SameSettings(inBefore, outBefore));
  PollRegistry registry;
  {
    auto line = OpenConnectionOn(registry, in.slave(), out.slave());
    ASSERT_TRUE(line);
    EXPECT_TRUE(IsRaw(in.Settings()));
    EXPECT_TRUE(IsRaw(out.Settings()));
  }
  EXPECT_TRUE(SameSettings(in.Settings(), inBefore));
  EXPECT_TRUE(SameSettings(out.Settings(), outBefore));
  const int again = dup(in.slave());
  {
    auto line = OpenConnectionOn(registry, in.slave(), again);
    ASSERT_TRUE(line);
    EXPECT_TRUE(IsRaw(in.Settings()));
  }
  close(again);
  EXPECT_TRUE(SameSettings(in.Settings(), inBefore));
}

TEST(LineConnection, BytesPassUnchangedBothWays) {
  PtyPair pty;
  PollRegistry registry;
  auto line = OpenConnectionOn(registry, pty.slave(), pty.slave());
  EXPECT_FALSE(line->HasInput());
  EXPECT_EQ(line->ReadByte(), -1);
  // CR stays CR, ^C is a byte (no signal), high bytes are kept.
  pty.Type("a\r\x03\xfe\x7f");
  EXPECT_EQ(ReadAll(*line, pty.slave(), 5), "a\r\x03\xfe\x7f");
  // LF is not turned into CR LF, and nothing is echoed back. What is sent
  // waits in the line until it is flushed (the waiter flushes before it
  // sleeps) and then goes out whole.
  EXPECT_TRUE(line->Send("hi\n"));
  EXPECT_TRUE(line->Send("\xdb"));
  EXPECT_TRUE(line->Flush());
  EXPECT_EQ(pty.Received(4), "hi\n\xdb");
  // More than the pty holds: sending waits while the caller catches up.
  const std::string big(200000, 'x');
  std::string caught;
  std::thread caller([&] { caught = pty.Received(big.size()); });
  EXPECT_TRUE(line->Send(big));
  EXPECT_TRUE(line->Flush());
  caller.join();
  EXPECT_EQ(caught, big);
  EXPECT_FALSE(line->CarrierLost());
}

// What has come is taken in pieces of at most the size asked for, in order,
// as ReadByte would give it; what is left stays for the next read.
TEST(LineConnection, WaitingBytesAreTakenTogetherUpToTheMost) {
  PtyPair pty;
  PollRegistry registry;
  auto line = OpenConnectionOn(registry, pty.slave(), pty.slave());
  std::string taken;
  EXPECT_EQ(line->ReadWaiting(taken, 10), 0u);
  pty.Type("a\bb\bcdef");
  ASSERT_TRUE(PtyPair::WaitReadable(pty.slave()));
  EXPECT_EQ(line->ReadWaiting(taken, 3), 3u);
  EXPECT_EQ(taken, "a\bb");
  EXPECT_EQ(line->ReadByte(), '\b');
  EXPECT_EQ(line->ReadWaiting(taken, 100), 4u);
  EXPECT_EQ(taken, "a\bbcdef");
  EXPECT_FALSE(line->HasInput());
}

// A screen's texts leave as one piece when the door next waits: nothing of
// them reaches the caller before, all of them in order after.
TEST(LineConnection, WhatIsSentGoesOutBeforeTheWaiterSleeps) {
  PtyPair pty;
  PollRegistry registry;
  platform::posix::PosixClock clock;
  platform::posix::PosixKeyboard keyboard{clock};
  platform::posix::PosixWaiter waiter{registry, keyboard};
  auto line = OpenConnectionOn(registry, pty.slave(), pty.slave());
  EXPECT_TRUE(line->Send("the banner\r\n"));
  EXPECT_TRUE(line->Send("the menu\r\n"));
  pollfd master{pty.master(), POLLIN, 0};
  EXPECT_EQ(poll(&master, 1, 50), 0) << "sent before the wait";
  waiter.WaitForInput(0);
  EXPECT_EQ(pty.Received(22), "the banner\r\nthe menu\r\n");
  // A line taken down sends what it still holds.
  EXPECT_TRUE(line->Send("bye"));
  line.reset();
  EXPECT_EQ(pty.Received(3), "bye");
}

TEST(LineConnection, PurgeDropsTypeAhead) {
  PtyPair pty;
  PollRegistry registry;
  auto line = OpenConnectionOn(registry, pty.slave(), pty.slave());
  pty.Type("kept in the line");
  ASSERT_TRUE(PtyPair::WaitReadable(pty.slave()));
  ASSERT_TRUE(line->HasInput());
  pty.Type("still in the kernel");
  ASSERT_TRUE(PtyPair::WaitReadable(pty.slave()));
  line->Purge();
  EXPECT_FALSE(line->HasInput());
  EXPECT_FALSE(line->CarrierLost());
  pty.Type("y");
  EXPECT_EQ(ReadAll(*line, pty.slave(), 1), "y");
}

// A caller who never stops sending cannot hold the purge: it drops what is
// there when it begins and returns, the flood going on.
TEST(LineConnection, PurgeEndsWhileTheCallerFloods) {
  PtyPair pty;
  PollRegistry registry;
  auto line = OpenConnectionOn(registry, pty.slave(), pty.slave());
  fixtures::Flooder flood(pty.master());
  ASSERT_TRUE(PtyPair::WaitReadable(pty.slave()));
  line->Purge();
  EXPECT_TRUE(flood.Running()) << "the purge returned only once the flood had stopped";
  EXPECT_FALSE(line->CarrierLost());
}

TEST(LineConnection, ClosedMasterIsCarrierLossThatStays) {
  PtyPair pty;
  PollRegistry registry;
  auto line = OpenConnectionOn(registry, pty.slave(), pty.slave());
  ASSERT_FALSE(line->CarrierLost());
  pty.CloseMaster();
  EXPECT_TRUE(LostWithinASecond(*line));
  EXPECT_FALSE(line->HasInput());
  EXPECT_FALSE(line->Send("anyone?"));
  EXPECT_TRUE(line->CarrierLost());
}

// A BBS may hand the door pipes or a socket instead of a terminal.
TEST(LineConnection, PipesEndOfInputAndBrokenOutputAreHangUps) {
  signal(SIGPIPE, SIG_IGN);  // as the host does, so a write sees EPIPE
  PollRegistry registry;
  for (const bool inputEnds : {true, false}) {
    SCOPED_TRACE(inputEnds ? "end of input" : "broken output");
    int input[2];
    int output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    auto line = OpenConnectionOn(registry, input[0], output[1]);
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->CarrierLost());
    if (inputEnds) {
      close(input[1]);
      EXPECT_FALSE(line->HasInput());
    } else {
      close(output[0]);
      line->Send("x");
      EXPECT_FALSE(line->Flush());
    }
    EXPECT_TRUE(line->CarrierLost());
    line.reset();
    for (const int fd : {input[0], output[1], inputEnds ? output[0] : input[1]}) close(fd);
  }
}

TEST(LineConnection, ACallerWhoStopsReadingIsGoneAfterTheStallLimit) {
  PollRegistry registry;
  int input[2];
  int output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  auto line = OpenConnectionOn(registry, input[0], output[1]);
  ASSERT_TRUE(line);
  static_cast<platform::posix::DescriptorLine&>(*line).SetStalledSendLimit(0.2);
  // Nobody reads the output pipe: it fills and then takes nothing more.
  EXPECT_FALSE(line->Send(std::string(1 << 20, 'x')));
  EXPECT_TRUE(line->CarrierLost());
  line.reset();
  for (const int fd : {input[0], input[1], output[0], output[1]}) close(fd);
}

TEST(LineConnection, AbsentWhenADescriptorIsClosed) {
  PtyPair pty;
  PollRegistry registry;
  const int closed = dup(pty.slave());
  close(closed);
  EXPECT_FALSE(OpenConnectionOn(registry, closed, pty.slave()));
  EXPECT_FALSE(OpenConnectionOn(registry, pty.slave(), closed));
  EXPECT_TRUE(registry.Descriptors().empty());
}

TEST(LineConnectionDeathTest, StandardInputAndOutputCarryTheCaller) {
  PtyPair pty;
  const termios before = pty.Settings();
  EXPECT_EXIT(
      {
        dup2(pty.slave(), STDIN_FILENO);
        dup2(pty.slave(), STDOUT_FILENO);
        PollRegistry registry;
        PosixLines lines(registry);
        auto line = lines.OpenConnection();
        bool ok = line && IsRaw(pty.Settings()) && line->Send("via fd 1");
        line->Restore();
        ok = ok && SameSettings(pty.Settings(), before);
        _exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(pty.Received(8), "via fd 1");
  for (const int missing : {STDIN_FILENO, STDOUT_FILENO}) {
    EXPECT_EXIT(
        {
          close(missing);
          PollRegistry registry;
          PosixLines lines(registry);
          _exit(lines.OpenConnection() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
  }
}

// A caller who stops reading fills the line; a stop request still ends the
// wait in Send rather than holding the door.
TEST(LineConnectionDeathTest, StopSignalEndsASendToAFullLine) {
  EXPECT_EXIT(
      {
        platform::posix::InstallSignalHandlers();
        int output[2];
        if (pipe(output) != 0) _exit(2);
        fcntl(output[1], F_SETFL, O_NONBLOCK);
        const std::string fill(4096, 'f');
        while (write(output[1], fill.data(), fill.size()) > 0) {
        }
        PtyPair pty;
        PollRegistry registry;
        auto line = OpenConnectionOn(registry, pty.slave(), output[1]);
        std::thread stopper([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          kill(getpid(), SIGTERM);
        });
        const bool sent = line->Send("more") && line->Flush();
        stopper.join();
        _exit(!sent && platform::posix::StopSignalled() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// What was sent before a stop still reaches a caller who reads: the end of
// the program writes it.
TEST(LineConnectionDeathTest, AfterAStopSignalWhatWasQueuedStillGoesOut) {
  EXPECT_EXIT(
      {
        platform::posix::InstallSignalHandlers();
        PtyPair pty;
        PollRegistry registry;
        auto line = OpenConnectionOn(registry, pty.slave(), pty.slave());
        const bool queued = line->Send("sent before the stop");
        raise(SIGTERM);
        const bool flushed = line->Flush();
        _exit(queued && flushed && pty.Received(20) == "sent before the stop" ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(LineConnectionDeathTest, HangUpSignalIsCarrierLoss) {
  EXPECT_EXIT(
      {
        platform::posix::InstallSignalHandlers();
        PtyPair pty;
        PollRegistry registry;
        auto line = OpenConnectionOn(registry, pty.slave(), pty.slave());
        const bool before = line->CarrierLost();
        raise(SIGHUP);
        _exit(!before && line->CarrierLost() && !line->Send("x") ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
