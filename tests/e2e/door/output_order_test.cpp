// SPDX-License-Identifier: MIT
// The order of what the caller gets and what the sysop's screen shows, with
// the built door on a COM1 link to a pseudo-terminal, while another process
// holds the wall's lock: the caller's output is written before every wait
// (the lock's included) and before the end, the sysop's screen never shows
// what the caller was not sent, a hang-up during the lock wait ends the visit
// where the wall would be shown, and a stop keeps what was sent. The callers:
// one who reads at once, one who reads slowly, one who holds XOFF.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/caller_terminal.h"
#include "tests/e2e/node_dir.h"
#include "tests/e2e/wall_screen.h"

namespace e2e {
namespace {

// What the caller is sent before the wall file is opened: the frame and the
// banner.
const std::string kFrameAndBanner =
    "\x1b[0;37;40m\x1b[2J\x1b[1;1H                      \x1b[0;34;40m\xB0\xB1\xB2\xDB "
    "\x1b[1;37;40mNatterboard \x1b[0;34;40m\xDB\xB2\xB1\xB0\r\n\r\n";
// Words the sysop's terminal gets only once the wall and the menu are painted.
constexpr std::string_view kWallWords = "first words";
constexpr std::string_view kMenuWord = "Laught";

// Closes every descriptor above standard error but `a` and `b`.
void KeepOnly(int a, int b) {
  const unsigned low = static_cast<unsigned>(std::min(a, b));
  const unsigned high = static_cast<unsigned>(std::max(a, b));
  if (low > 3) close_range(3, low - 1, 0);
  if (high > low + 1) close_range(low + 1, high - 1, 0);
  close_range(high + 1, ~0U, 0);
}

// Another node holding the wall's lock: a process that takes the open-file
// lock the doors use and keeps it until it is told to let go.
class LockHolder {
 public:
  explicit LockHolder(const std::string& wallPath) {
    int held[2];
    int release[2];
    // Close-on-exec: a door started later must not keep the release pipe open.
    if (pipe2(held, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      // Only its two pipe ends are kept: a copy of the caller's end of the
      // line would keep the line up after the caller hung up, until this
      // process ends, which is also when the lock is let go.
      KeepOnly(held[1], release[0]);
      const int fd = open(wallPath.c_str(), O_RDWR);
      struct flock request {};
      request.l_type = F_WRLCK;
      request.l_whence = SEEK_SET;
      if (fd < 0 || fcntl(fd, F_OFD_SETLKW, &request) != 0) _exit(1);
      if (write(held[1], "h", 1) != 1) _exit(1);
      char byte = 0;
      while (read(release[0], &byte, 1) < 0 && errno == EINTR) {
      }
      _exit(0);
    }
    close(held[1]);
    close(release[0]);
    releaseFd_ = release[1];
    char byte = 0;
    holding_ = read(held[0], &byte, 1) == 1;
    close(held[0]);
  }
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool Holding() const { return holding_; }
  void Release() {
    if (pid_ <= 0) return;
    close(releaseFd_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int releaseFd_ = -1;
  bool holding_ = false;
};

// True once some process waits for a lock on the file at `path`: the kernel
// lists a blocked request with "->" before it, by the file's inode.
bool SomeoneWaitsForTheLock(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return false;
  const std::string inode = ":" + std::to_string(status.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
  }
  return false;
}

bool WaitForLockWaiter(const std::string& path) {
  const Deadline deadline(kStep);
  while (!SomeoneWaitsForTheLock(path)) {
    if (deadline.Passed()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The state letter of `pid` in /proc ('S' while it sleeps in a system call).
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// Waits until `pid` sleeps and uses no processor time for a while: it can
// write nothing more until something wakes it.
bool WaitUntilAsleep(pid_t pid) {
  const Deadline deadline(kStep);
  while (!deadline.Passed()) {
    if (ProcessState(pid) == 'S' && CpuTicksOver(pid, 0.3) == 0 && ProcessState(pid) == 'S') {
      return true;
    }
  }
  return false;
}

enum class Reader { kAtOnce, kSlowly };

// A visit on COM1: the door runs on the sysop's terminal (a pseudo-terminal
// whose every byte is kept), the caller's terminal is behind the COM1 link.
struct ComVisit {
  ComVisit() {
    CallerDetails remote;
    remote.firstName = "Ann";
    remote.lastName = "Lee";
    remote.port = 1;
    node.MakeNode(DropFormat::DoorSys, remote, false);
    node.Write("CONVERS.TXT", Record("`0first words") + std::string(15 * 80, '\0'));
    node.Link("COM1", caller.SlavePath());
  }
  void StartDoor() { sysop.Start(node.path(), {NatterProgram(), "N0"}); }
  std::string WallPath() const { return node.Path("CONVERS.TXT"); }
  // Takes in the caller's bytes until they hold `bytes`; a slow reader takes
  // what came only every 20 ms.
  bool CallerGets(std::string_view bytes, Reader reader = Reader::kAtOnce) {
    const Deadline deadline(kStep);
    while (caller.Received().find(bytes) == std::string::npos) {
      if (deadline.Passed()) return false;
      if (reader == Reader::kSlowly) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      caller.Pump(reader == Reader::kSlowly ? 0 : 10);
    }
    return true;
  }
  // Everything the sysop's terminal has been sent so far.
  const std::string& SysopScreenBytes() {
    sysop.Pump(50);
    return sysop.Received();
  }

  NodeDir node;
  CallerTerminal caller;
  CallerTerminal sysop;
};

const char* ReaderName(Reader reader) {
  return reader == Reader::kAtOnce ? "reads at once" : "reads slowly";
}

// The frame and the banner reach the caller, and the sysop's screen, while
// the door waits for the lock; the reply to Enter does too.
TEST(E2eOutputOrder, WhatWasSentGoesOutBeforeTheLockIsAwaited) {
  for (const Reader reader : {Reader::kAtOnce, Reader::kSlowly}) {
    SCOPED_TRACE(ReaderName(reader));
    ComVisit v;
    auto holder = std::make_unique<LockHolder>(v.WallPath());
    ASSERT_TRUE(holder->Holding());
    v.StartDoor();
    ASSERT_TRUE(WaitForLockWaiter(v.WallPath()));
    ASSERT_TRUE(v.CallerGets(kFrameAndBanner, reader)) << v.caller.Received().size() << " bytes";
    EXPECT_TRUE(SomeoneWaitsForTheLock(v.WallPath())) << "the banner came only after the lock";
    EXPECT_NE(v.SysopScreenBytes().find("Natterboard"), std::string::npos);
    EXPECT_EQ(v.SysopScreenBytes().find(kMenuWord), std::string::npos);
    holder->Release();

    ASSERT_TRUE(v.CallerGets(kMenuWord, reader));
    v.caller.Send("1");
    ASSERT_TRUE(v.CallerGets("\xDE\x08", reader));
    v.caller.Send("kept in order");
    ASSERT_TRUE(v.CallerGets("kept in order", reader));
    holder = std::make_unique<LockHolder>(v.WallPath());
    ASSERT_TRUE(holder->Holding());
    v.caller.Send("\r");
    ASSERT_TRUE(WaitForLockWaiter(v.WallPath()));
    // A blank over the block, then the line's end in magenta.
    ASSERT_TRUE(v.CallerGets(" \b\x1b[0;35;40m\r\n", reader));
    EXPECT_TRUE(SomeoneWaitsForTheLock(v.WallPath()));
    holder->Release();
    const ExitStatus status = v.sysop.WaitForExit(kStep);
    EXPECT_TRUE(status.IsExit(0)) << status.Describe();
    EXPECT_EQ(RecordOf(v.node.Read("CONVERS.TXT"), 16), Record(EntryText("kept in order")));
  }
}

// A stop during the lock wait ends the visit there, and the caller keeps
// what was sent before it, read at once or slowly.
TEST(E2eOutputOrder, AStopDuringTheLockWaitKeepsWhatWasSent) {
  for (const Reader reader : {Reader::kAtOnce, Reader::kSlowly}) {
    SCOPED_TRACE(ReaderName(reader));
    ComVisit v;
    const std::string before = v.node.Read("CONVERS.TXT");
    LockHolder holder(v.WallPath());
    ASSERT_TRUE(holder.Holding());
    v.StartDoor();
    ASSERT_TRUE(WaitForLockWaiter(v.WallPath()));
    ASSERT_EQ(kill(v.sysop.pid(), SIGTERM), 0);
    holder.Release();
    const ExitStatus status = v.sysop.WaitForExit(kStep);
    EXPECT_TRUE(status.IsExit(0)) << status.Describe();
    v.CallerGets(kFrameAndBanner, reader);
    v.caller.Pump(50);
    EXPECT_EQ(v.caller.Received(), kFrameAndBanner);
    EXPECT_EQ(v.node.Read("CONVERS.TXT"), before);
  }
}

// A caller who hangs up while the door waits for the lock: the visit ends
// where the wall would be shown, and the sysop's screen never shows the wall
// or the menu, which the caller was never sent.
TEST(E2eOutputOrder, AHangUpDuringTheLockWaitEndsBeforeTheWall) {
  ComVisit v;
  LockHolder holder(v.WallPath());
  ASSERT_TRUE(holder.Holding());
  v.StartDoor();
  ASSERT_TRUE(WaitForLockWaiter(v.WallPath()));
  ASSERT_TRUE(v.CallerGets(kFrameAndBanner));
  v.caller.HangUp();
  ASSERT_TRUE(v.caller.LineHungUp()) << "the caller's line is still up while the lock is held";
  holder.Release();
  const ExitStatus status = v.sysop.WaitForExit(kStep);
  EXPECT_TRUE(status.IsExit(0)) << status.Describe();
  const std::string shown = v.SysopScreenBytes();
  EXPECT_NE(shown.find("Natterboard"), std::string::npos);
  EXPECT_EQ(shown.find(kWallWords), std::string::npos);
  EXPECT_EQ(shown.find(kMenuWord), std::string::npos);
}

// A caller who holds XOFF from the start: the door's output waits, and so
// does the sysop's screen; XON lets both go on. A stop while XOFF is held
// ends the door after its short grace, not after the stalled-send limit.
TEST(E2eOutputOrder, TheSysopsScreenWaitsForACallerWhoHoldsXoff) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "then a stop" : "then XON");
    ComVisit v;
    // The caller's side takes XON and XOFF before the door opens it, as a
    // line with flow control does; the door keeps that for handshaking 3.
    const int slave = open(v.caller.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios modes{};
    ASSERT_EQ(tcgetattr(slave, &modes), 0);
    modes.c_iflag |= IXON;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &modes), 0);
    v.caller.Send("\x13");
    const Deadline stopped(kStep);
    pollfd entry{slave, POLLOUT, 0};
    while (poll(&entry, 1, 0) == 1 && !stopped.Passed()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(slave);

    v.StartDoor();
    ASSERT_TRUE(WaitUntilAsleep(v.sysop.pid()));
    v.caller.Pump(50);
    EXPECT_EQ(v.caller.Received(), "");
    EXPECT_EQ(v.SysopScreenBytes().find("Natterboard"), std::string::npos);
    EXPECT_EQ(v.SysopScreenBytes().find(kMenuWord), std::string::npos);
    if (stop) {
      ASSERT_EQ(kill(v.sysop.pid(), SIGTERM), 0);
      const ExitStatus status = v.sysop.WaitForExit(kStep);
      EXPECT_TRUE(status.IsExit(0)) << status.Describe();
      EXPECT_EQ(v.SysopScreenBytes().find("Natterboard"), std::string::npos);
    } else {
      v.caller.Send("\x11");
      ASSERT_TRUE(v.CallerGets(kMenuWord));
      ASSERT_TRUE(PumpUntil([&] { return v.sysop.Received().find(kMenuWord) != std::string::npos; },
                            kStep, [&](int ms) { v.sysop.Pump(ms); }));
      v.caller.Send("q");
      const ExitStatus status = v.sysop.WaitForExit(kStep);
      EXPECT_TRUE(status.IsExit(0)) << status.Describe();
    }
  }
}

}  // namespace
}  // namespace e2e
