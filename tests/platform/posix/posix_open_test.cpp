// SPDX-License-Identifier: MIT
// The posix file binding against files that are not what they should be:
// devices, FIFOs, directories and huge files where a text file is read, and
// symbolic links made by someone else where a record file is opened.
#include <gtest/gtest.h>
#if defined(__linux__)
#include <sys/inotify.h>
#endif
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/posix/posix_files.h"
#include "tests/fixtures/temp_directory.h"

namespace {

using platform::FileError;
using platform::posix::PosixFileSystem;
namespace fs = std::filesystem;

// A user that owns nothing of the test's.
constexpr uid_t kNobody = 65534;

// Runs `body` in a child that may map at most 256 MiB more, so that a read
// without a bound fails instead of eating the machine; its exit status (99
// when it ran out of memory), or -1 when it had not ended after ten seconds
// (then it is killed).
template <typename Body>
int InChild(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    // On top of what is mapped already (a sanitizer maps a great deal).
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const auto limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                       (rlim_t{256} << 20);
    const rlimit memory{limit, limit};
    setrlimit(RLIMIT_AS, &memory);
    int status = 99;  // out of memory
    try {
      status = body();
    } catch (...) {
    }
    _exit(status);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(PosixReadTextLines, ReadsOnlyARegularFileOfAtMost64KiBAndNeverWaits) {
  tests::TempDirectory dir;
  ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0600), 0);
  fs::create_directory(dir / "DIR");
  tests::WriteBytes(dir / "BIG", std::string(64 * 1024 + 1, 'x'));
  tests::WriteBytes(dir / "FULL", std::string(64 * 1024 - 2, 'x') + "\r\n");
  fs::create_symlink("/dev/zero", dir / "ZERO");
  struct Case {
    std::string path;
    bool read;
  } const cases[] = {
      {"/dev/zero", false}, {dir / "ZERO", false}, {dir / "FIFO", false},
      {dir / "DIR", false}, {dir / "BIG", false},  {dir / "FULL", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const int status = InChild([&c] {
      const auto lines = PosixFileSystem().ReadTextLines(c.path);
      return lines.ok() ? 10 + static_cast<int>(lines.value.size()) : 0;
    });
    EXPECT_EQ(status, c.read ? 11 : 0) << "-1: it hung; 99: it grew without bound";
  }
}

#if defined(__linux__)
// Opening a FIFO or a device can act on it (a FIFO's writer goes on, a line
// raises its signals), so such a file is refused before it is opened, named
// directly or through a link; a regular file, and a link to one, is read.
TEST(PosixReadTextLines, AFifoIsRefusedBeforeItIsOpened) {
  tests::TempDirectory dir;
  ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0600), 0);
  fs::create_symlink(dir / "FIFO", dir / "TOFIFO");
  tests::WriteBytes(dir / "FILE", "line\r\n");
  fs::create_symlink(dir / "FILE", dir / "TOFILE");
  struct Case {
    std::string path, watched;
    bool read;
  } const cases[] = {
      {dir / "FIFO", dir / "FIFO", false},
      {dir / "TOFIFO", dir / "FIFO", false},
      {dir / "FILE", dir / "FILE", true},
      {dir / "TOFILE", dir / "FILE", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, c.watched.c_str(), IN_OPEN), 0);
    EXPECT_EQ(PosixFileSystem().ReadTextLines(c.path).ok(), c.read);
    alignas(inotify_event) char events[4096];
    EXPECT_EQ(read(watch, events, sizeof events) > 0, c.read) << "opened or not";
    close(watch);
  }
}
#endif

// A wall in a directory, and links to it made by one user or another.
class WallLink : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "links of another user can only be made by root";
    fs::create_directory(dir_ / "door");
    fs::create_directory(dir_ / "elsewhere");
    tests::WriteBytes(target_, "old wall");
  }
  // A link CONVERS.TXT in the door directory to `to`, owned by `owner`.
  void Link(const std::string& to, uid_t owner) {
    fs::create_symlink(to, wall_);
    ASSERT_EQ(lchown(wall_.c_str(), owner, owner), 0);
  }
  FileError WriteThrough() {
    auto opened = files_.OpenRecordFile(wall_);
    if (!opened.ok()) return opened.error;
    return opened.value->Write(0, "new");
  }

  tests::TempDirectory dir_;
  const std::string wall_ = dir_ / "door/CONVERS.TXT";
  const std::string target_ = dir_ / "elsewhere/CONVERS.TXT";
  PosixFileSystem files_;
};

TEST_F(WallLink, ALinkOfTheDirectorysOwnerIsFollowed) {
  ASSERT_EQ(chown((dir_ / "door").c_str(), kNobody, kNobody), 0);
  Link(target_, kNobody);
  EXPECT_EQ(WriteThrough(), FileError::kNone);
  EXPECT_EQ(tests::ReadBytes(target_), "new wall");
}

TEST_F(WallLink, ALinkOfRootIsFollowed) {
  ASSERT_EQ(chown((dir_ / "door").c_str(), kNobody, kNobody), 0);
  Link(target_, 0);
  EXPECT_EQ(WriteThrough(), FileError::kNone);
  EXPECT_EQ(tests::ReadBytes(target_), "new wall");
}

// A door run as an ordinary user (the BBS's) follows the links that user
// made, even in a directory it does not own, and still refuses another's.
TEST_F(WallLink, ALinkOfTheDoorsOwnUserIsFollowed) {
  // The door's user may pass through the directories and write the wall.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(target_.c_str(), 0666), 0);
  for (const uid_t owner : {kNobody, uid_t{4242}}) {
    SCOPED_TRACE(owner);
    Link(target_, owner);
    const pid_t child = fork();
    if (child == 0) {
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
      _exit(WriteThrough() == (owner == kNobody ? FileError::kNone : FileError::kAccessDenied) ? 0
                                                                                               : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(tests::ReadBytes(target_), owner == kNobody ? "new wall" : "old wall");
    fs::remove(wall_);
    tests::WriteBytes(target_, "old wall");
  }
}

TEST_F(WallLink, ALinkOfAnotherUserIsRefused) {
  Link(target_, kNobody);
  EXPECT_EQ(WriteThrough(), FileError::kAccessDenied);
  EXPECT_EQ(tests::ReadBytes(target_), "old wall");
}

TEST_F(WallLink, ALinkToNothingNeverCreatesItsTarget) {
  const std::string nowhere = dir_ / "elsewhere/NEW.TXT";
  for (uid_t owner : {uid_t{0}, kNobody}) {
    SCOPED_TRACE(owner);
    Link(nowhere, owner);
    EXPECT_EQ(WriteThrough(), owner == 0 ? FileError::kFileNotFound : FileError::kAccessDenied);
    EXPECT_FALSE(fs::exists(nowhere));
    fs::remove(wall_);
  }
}

}  // namespace
