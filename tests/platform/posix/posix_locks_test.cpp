// SPDX-License-Identifier: MIT
// Locks between processes, as nodes running at once take them on the wall.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <atomic>
#include <functional>
#include <thread>

#include "platform/posix/posix_files.h"
#include "tests/fixtures/temp_directory.h"

namespace {

using platform::FileError;
using platform::LockMode;
using platform::posix::PosixFileSystem;
using Steady = std::chrono::steady_clock;

// Runs `body` in a child process; its result is the child's exit status.
pid_t Spawn(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

int ExitStatus(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double SecondsSince(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

// Another node: a child process that holds a lock on the file until told to
// let go, or for `holdSeconds` when that is above 0. The lock lives in the
// child alone: a descriptor inherited across fork would share its lock.
class Holder {
 public:
  Holder(const std::string& path, LockMode mode, double holdSeconds = 0) {
    if (pipe(ready_) != 0 || pipe(release_) != 0) return;
    pid_ = Spawn([&] {
      PosixFileSystem files;
      auto opened = files.OpenRecordFile(path, mode, 0);
      const char answer = opened.ok() ? '1' : '0';
      if (write(ready_[1], &answer, 1) != 1) return 1;
      char go = 0;
      if (holdSeconds > 0)
        usleep(static_cast<useconds_t>(holdSeconds * 1e6));
      else if (read(release_[0], &go, 1) != 1)
        return 1;
      return 0;
    });
    char answer = 0;
    holding_ = read(ready_[0], &answer, 1) == 1 && answer == '1';
  }
  ~Holder() { Release(); }
  bool holding() const { return holding_; }
  void Release() {
    if (pid_ <= 0) return;
    (void)!write(release_[1], "!", 1);
    ExitStatus(pid_);
    pid_ = -1;
    for (int fd : {ready_[0], ready_[1], release_[0], release_[1]}) close(fd);
  }

 private:
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool holding_ = false;
};

class PosixLocks : public ::testing::Test {
 protected:
  tests::TempDirectory dir;
  std::string wall = dir / "CONVERS.TXT";
  PosixFileSystem files;

  FileError Lock(LockMode mode, double seconds) {
    return files.OpenRecordFile(wall, mode, seconds).error;
  }
};

TEST_F(PosixLocks, AnExclusiveLockWaitsForTheHolderToLetGo) {
  Holder other(wall, LockMode::kExclusive, 0.3);
  ASSERT_TRUE(other.holding());
  const auto start = Steady::now();
  EXPECT_EQ(Lock(LockMode::kExclusive, 20), FileError::kNone);
  EXPECT_GE(SecondsSince(start), 0.25);
  EXPECT_LT(SecondsSince(start), 2.0);  // taken soon after the hand-off
}

TEST_F(PosixLocks, TheBoundedWaitEndsBusyInAboutTheAskedTime) {
  Holder other(wall, LockMode::kExclusive);
  ASSERT_TRUE(other.holding());
  const auto start = Steady::now();
  EXPECT_EQ(Lock(LockMode::kExclusive, 0.3), FileError::kFileBusy);
  EXPECT_GE(SecondsSince(start), 0.3);
  EXPECT_LT(SecondsSince(start), 1.5);
  EXPECT_EQ(Lock(LockMode::kShared, 0), FileError::kFileBusy);
  other.Release();
  EXPECT_EQ(Lock(LockMode::kExclusive, 0), FileError::kNone);
}

// The times this thread gave up the processor of its own accord: each sleep
// in the kernel that something ended.
long Sleeps() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

TEST_F(PosixLocks, AWaitForAHeldLockSleepsUntilItsDeadline) {
  Holder other(wall, LockMode::kExclusive);
  ASSERT_TRUE(other.holding());
  const long before = Sleeps();
  EXPECT_EQ(Lock(LockMode::kExclusive, 1.0), FileError::kFileBusy);
  // One sleep for the request, a few for the test's own calls; a wait that
  // looked again every few milliseconds would wake dozens of times.
  EXPECT_LE(Sleeps() - before, 5);
}

TEST_F(PosixLocks, WaitsShorterThanTheirOwnSetUpStillEnd) {
  // The deadline passes before the request begins: the ring that ends the
  // wait must come again once the request sleeps.
  Holder other(wall, LockMode::kExclusive);
  ASSERT_TRUE(other.holding());
  for (const double seconds : {1e-9, 1e-6, 1e-5, 1e-4, 1e-3}) {
    SCOPED_TRACE(seconds);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Lock(LockMode::kShared, seconds), FileError::kFileBusy);
  }
}

TEST_F(PosixLocks, ALockBelongsToItsOpenFileNotToTheProcess) {
  auto held = files.OpenRecordFile(wall, LockMode::kExclusive, 0);
  ASSERT_TRUE(held.ok());
  // A second open in the same process is another holder and must wait too.
  EXPECT_EQ(Lock(LockMode::kExclusive, 0.05), FileError::kFileBusy);
  // Opening and closing other descriptors of the file keeps the lock.
  ASSERT_TRUE(files.OpenRecordFile(wall).ok());
  ASSERT_TRUE(files.ReadTextLines(wall).ok());
  EXPECT_EQ(Lock(LockMode::kShared, 0.05), FileError::kFileBusy);
  held.value.reset();
  EXPECT_EQ(Lock(LockMode::kExclusive, 0), FileError::kNone);
}

TEST_F(PosixLocks, SharedLocksLetReadersInTogetherAndKeepWritersOut) {
  Holder reader(wall, LockMode::kShared);
  ASSERT_TRUE(reader.holding());
  EXPECT_EQ(Lock(LockMode::kShared, 0), FileError::kNone);
  EXPECT_EQ(Lock(LockMode::kExclusive, 0.05), FileError::kFileBusy);
  reader.Release();
  EXPECT_EQ(Lock(LockMode::kExclusive, 0), FileError::kNone);
}

std::atomic<int> alarms{0};
void CountAlarm(int) { ++alarms; }

// On a network share the lock is waited for by requests that do not wait,
// never by one that a timer's signal must interrupt: the wait ends with the
// lock soon after the holder lets go, or busy at the deadline, and no timer
// runs or rings meanwhile.
TEST_F(PosixLocks, OnANetworkShareTheWaitRepeatsRequestsWithoutATimer) {
  struct Case {
    double holdSeconds;  // 0: held past the wait
    double waitSeconds;
    FileError result;
  };
  struct sigaction count {};
  count.sa_handler = CountAlarm;
  sigemptyset(&count.sa_mask);
  for (const Case c : {Case{0.3, 20, FileError::kNone}, Case{0, 0.4, FileError::kFileBusy}}) {
    SCOPED_TRACE(c.holdSeconds);
    sigaction(SIGALRM, &count, nullptr);  // in place of any handler a wait left
    alarms = 0;
    Holder other(wall, LockMode::kExclusive, c.holdSeconds);
    ASSERT_TRUE(other.holding());
    auto opened = files.OpenRecordFile(wall, LockMode::kNone, 0, platform::ShareMode::kNetwork);
    ASSERT_TRUE(opened.ok());
    std::atomic<bool> waiting{true};
    std::atomic<bool> timerSeen{false};
    std::thread watcher([&] {
      while (waiting) {
        itimerval timer{};
        getitimer(ITIMER_REAL, &timer);
        if (timer.it_value.tv_sec != 0 || timer.it_value.tv_usec != 0) timerSeen = true;
        usleep(2000);
      }
    });
    const auto start = Steady::now();
    EXPECT_EQ(opened.value->Lock(LockMode::kExclusive, c.waitSeconds), c.result);
    const double seconds = SecondsSince(start);
    waiting = false;
    watcher.join();
    EXPECT_FALSE(timerSeen);
    EXPECT_EQ(alarms, 0);
    if (c.result == FileError::kNone) {
      EXPECT_GE(seconds, c.holdSeconds - 0.05);
      EXPECT_LT(seconds, c.holdSeconds + 2.0);
    } else {
      EXPECT_GE(seconds, c.waitSeconds);
      EXPECT_LT(seconds, c.waitSeconds + 1.5);
    }
  }
}

// One locked read-modify-write of a counter kept in record 1.
bool Increment(PosixFileSystem& files, const std::string& path) {
  auto opened = files.OpenRecordFile(path, LockMode::kExclusive, 30);
  if (!opened.ok()) return false;
  const auto record = opened.value->Read(0, 80);
  if (!record.ok()) return false;
  const long count = std::strtol(record.value.c_str(), nullptr, 10);
  std::string next = std::to_string(count + 1);
  next.resize(80, ' ');
  return opened.value->Write(0, next) == FileError::kNone;
}

TEST_F(PosixLocks, ManyProcessesUpdatingAtOnceLoseNoUpdate) {
  constexpr int kProcesses = 20;
  constexpr int kUpdates = 50;
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    children.push_back(Spawn([&] {
      PosixFileSystem own;
      for (int n = 0; n < kUpdates; ++n) {
        if (!Increment(own, wall)) return 1;
      }
      return 0;
    }));
  }
  for (pid_t child : children) EXPECT_EQ(ExitStatus(child), 0);
  const auto record = files.OpenRecordFile(wall).value->Read(0, 80).value;
  EXPECT_EQ(std::strtol(record.c_str(), nullptr, 10), kProcesses * kUpdates);
}

}  // namespace
