// SPDX-License-Identifier: MIT
// Another program's files read in place: never created, never written, and
// the tosser's classic record lock on byte 0 honoured.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/posix/posix_link_host.h"
#include "tests/fixtures/temp_directory.h"

namespace {

using platform::FileError;
using platform::posix::PosixForeignFiles;

// A tosser changing the base: a child process holding a write lock on byte 0
// until its pipe closes; `ready` is read once the lock is held.
struct Tosser {
  pid_t pid = -1;
  int release[2] = {-1, -1};
  explicit Tosser(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid = fork();
    if (pid == 0) {
      const int fd = open(path.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      lock.l_len = 1;
      const char answer = fcntl(fd, F_SETLK, &lock) == 0 ? '1' : '0';
      if (write(ready[1], &answer, 1) != 1) _exit(1);
      char go = 0;
      close(release[1]);
      (void)!read(release[0], &go, 1);
      _exit(0);
    }
    char answer = 0;
    close(ready[1]);
    (void)!read(ready[0], &answer, 1);
    close(ready[0]);
    close(release[0]);
    EXPECT_EQ(answer, '1');
  }
  ~Tosser() {
    close(release[1]);
    int status = 0;
    waitpid(pid, &status, 0);
  }
};

TEST(PosixForeignFiles, NeverCreatesNeverWrites) {
  tests::TempDirectory dir;
  PosixForeignFiles files;
  EXPECT_EQ(files.OpenForReading(dir / "base.jhr", true, 0).error, FileError::kFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(dir / "base.jhr"));
  tests::WriteBytes(dir / "base.jhr", "JAM");
  auto opened = files.OpenForReading(dir / "base.jhr", true, 0);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened.value->Size().value, 3u);
  EXPECT_EQ(opened.value->Read(1, 4).value, std::string("AM\0\0", 4));
  EXPECT_EQ(opened.value->Write(0, "x"), FileError::kAccessDenied);
  EXPECT_EQ(tests::ReadBytes(dir / "base.jhr"), "JAM");
}

TEST(PosixForeignFiles, WaitsForTheTossersLockOnByteZero) {
  tests::TempDirectory dir;
  tests::WriteBytes(dir / "base.jhr", "JAM");
  PosixForeignFiles files;
  {
    Tosser tosser(dir / "base.jhr");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(files.OpenForReading(dir / "base.jhr", true, 0.3).error, FileError::kFileBusy);
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
              0.3);
    // Without the lock the file opens at once.
    EXPECT_TRUE(files.OpenForReading(dir / "base.jhr", false, 0).ok());
  }
  EXPECT_TRUE(files.OpenForReading(dir / "base.jhr", true, 5).ok());
}

TEST(PosixForeignFiles, AFifoOrADirectoryIsRefusedAtOnce) {
  tests::TempDirectory dir;
  ASSERT_EQ(mkfifo((dir / "base.jdt").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "base.jdx");
  PosixForeignFiles files;
  // Opened blocking, the FIFO would wait for a writer that never comes.
  EXPECT_EQ(files.OpenForReading(dir / "base.jdt", false, 0).error, FileError::kAccessDenied);
  EXPECT_EQ(files.OpenForReading(dir / "base.jdx", false, 0).error, FileError::kIsDirectory);
}

}  // namespace
