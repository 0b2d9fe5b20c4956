// SPDX-License-Identifier: MIT
// A node frozen while it holds the wall's exclusive lock (a process that took
// the open-file lock and was then stopped) must not hang the other nodes:
// their door ends within its bounded wait with one plain line naming the
// failure, a failure exit status and the wall untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "door/wall.h"
#include "tests/stress/caller_script.h"
#include "tests/stress/stress_board.h"

namespace stress {
namespace {

// The longest a door may take past its lock wait before it counts as hung.
constexpr double kGraceSeconds = 5;

// A child process that takes the wall's exclusive lock and stops itself.
// It stops in a process group of its own, so that what is sent to the test's
// group (a job-control stop or continue; the hang-up and continue the kernel
// sends a group that is left with no parent in its session while one of its
// members is stopped) never reaches it; a hang-up that reaches it anyway is
// ignored and a continue only stops it again: it lets go of the lock only by
// being killed.
class FrozenLockHolder {
 public:
  explicit FrozenLockHolder(const std::string& wallPath) {
    pid_ = fork();
    if (pid_ == 0) HoldAndStop(wallPath);
    // Stopped means the lock is held.
    int status = 0;
    if (waitpid(pid_, &status, WUNTRACED) != pid_ || !WIFSTOPPED(status)) pid_ = -1;
  }
  // Empty while the holder is still alive with its lock; otherwise how it
  // ended, which no door can have brought about.
  std::string Ended() {
    if (pid_ <= 0) return "there was no holder";
    int status = 0;
    const pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == 0) return {};
    if (got != pid_) return "the holder could not be looked at";
    pid_ = -1;  // ended and collected
    if (WIFSIGNALED(status)) {
      return "the frozen node was killed by signal " + std::to_string(WTERMSIG(status));
    }
    return "the frozen node ended with status " + std::to_string(WEXITSTATUS(status));
  }
  ~FrozenLockHolder() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  FrozenLockHolder(const FrozenLockHolder&) = delete;
  FrozenLockHolder& operator=(const FrozenLockHolder&) = delete;
  bool Holding() const { return pid_ > 0; }

 private:
  [[noreturn]] static void HoldAndStop(const std::string& wallPath) {
    const int fd = open(wallPath.c_str(), O_RDWR);
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    if (setpgid(0, 0) != 0 || fd < 0 || fcntl(fd, F_OFD_SETLK, &request) != 0) _exit(1);
    signal(SIGHUP, SIG_IGN);
    for (;;) raise(SIGSTOP);
  }
  pid_t pid_ = -1;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class WallLock : public ::testing::Test {
 protected:
  // The door's end: within the bounded wait, exit status 1 and one line.
  void ExpectBoundedFailure(DoorProcess& door, std::chrono::steady_clock::time_point since,
                            FrozenLockHolder& holder) {
    const ExitStatus status = door.WaitForExit(kWallLockWaitSeconds + kGraceSeconds);
    const double seconds = SecondsSince(since);
    // The node must have held the lock all along.
    ASSERT_EQ(holder.Ended(), "");
    EXPECT_TRUE(status.IsExit(1)) << status.Describe();
    EXPECT_GE(seconds, kWallLockWaitSeconds - 0.5);
    EXPECT_LE(seconds, kWallLockWaitSeconds + kGraceSeconds);
    EXPECT_EQ(board.ReadErrorLog(1),
              "File locked by another process\nFile: " + board.WallPath() + "\n");
    EXPECT_EQ(board.ReadWall(), before);
  }

  Board board{1};
  const std::string before = board.ReadWall();
};

TEST_F(WallLock, APostBehindAFrozenNodeEndsWithinTheWaitAndWritesNothing) {
  std::unique_ptr<DoorProcess> door = board.StartDoor(1);
  ASSERT_TRUE(door);
  CallerScript caller(*door);
  // The wall is shown first; the node freezes before this caller's update.
  ASSERT_TRUE(caller.ChooseSay()) << caller.failure;
  FrozenLockHolder holder(board.WallPath());
  ASSERT_TRUE(holder.Holding());
  ASSERT_TRUE(caller.WaitForInputBar() && caller.Type("stuck behind a frozen node"))
      << caller.failure;
  const auto enter = std::chrono::steady_clock::now();
  ASSERT_TRUE(caller.PressEnter());
  ExpectBoundedFailure(*door, enter, holder);
}

TEST_F(WallLock, ShowingTheWallBehindAFrozenNodeEndsWithinTheWait) {
  FrozenLockHolder holder(board.WallPath());
  ASSERT_TRUE(holder.Holding());
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<DoorProcess> door = board.StartDoor(1);
  ASSERT_TRUE(door);
  ExpectBoundedFailure(*door, start, holder);
  EXPECT_EQ(door->Output().find(kPrompt), std::string::npos);
}

}  // namespace
}  // namespace stress
