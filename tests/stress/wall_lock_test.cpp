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

#include "door/wall.h"
#include "tests/stress/caller_script.h"
#include "tests/stress/stress_board.h"

namespace stress {
namespace {

// The longest a door may take past its lock wait before it counts as hung.
constexpr double kGraceSeconds = 5;

// A child process that takes the wall's exclusive lock and stops itself.
class FrozenLockHolder {
 public:
  explicit FrozenLockHolder(const std::string& wallPath) {
    pid_ = fork();
    if (pid_ == 0) HoldAndStop(wallPath);
    // Stopped means the lock is held.
    int status = 0;
    if (waitpid(pid_, &status, WUNTRACED) != pid_ || !WIFSTOPPED(status)) pid_ = -1;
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
    if (fd < 0 || fcntl(fd, F_OFD_SETLK, &request) != 0) _exit(1);
    raise(SIGSTOP);
    _exit(0);
  }
  pid_t pid_ = -1;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class WallLock : public ::testing::Test {
 protected:
  // The door's end: within the bounded wait, exit status 1 and one line.
  void ExpectBoundedFailure(DoorProcess& door, std::chrono::steady_clock::time_point since) {
    const ExitStatus status = door.WaitForExit(kWallLockWaitSeconds + kGraceSeconds);
    const double seconds = SecondsSince(since);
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
  ExpectBoundedFailure(*door, enter);
}

TEST_F(WallLock, ShowingTheWallBehindAFrozenNodeEndsWithinTheWait) {
  FrozenLockHolder holder(board.WallPath());
  ASSERT_TRUE(holder.Holding());
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<DoorProcess> door = board.StartDoor(1);
  ASSERT_TRUE(door);
  ExpectBoundedFailure(*door, start);
  EXPECT_EQ(door->Output().find(kPrompt), std::string::npos);
}

}  // namespace
}  // namespace stress
