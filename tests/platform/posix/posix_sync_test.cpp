// SPDX-License-Identifier: MIT
// A file the binding creates is pushed to the medium, and so is the directory
// that names it. This program counts the fsync calls it makes: its own fsync
// takes the place of the C library's for every object linked into it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

#include "platform/posix/posix_files.h"
#include "tests/fixtures/temp_directory.h"

namespace {

struct Synced {
  ino_t inode;
  bool directory;
};
std::vector<Synced>& SyncedFiles() {
  static std::vector<Synced> synced;
  return synced;
}

ino_t InodeOf(const std::string& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status.st_ino;
}

bool WasSynced(const std::string& path) {
  const ino_t inode = InodeOf(path);
  for (const Synced& synced : SyncedFiles()) {
    if (synced.inode == inode) return true;
  }
  return false;
}

}  // namespace

extern "C" int fsync(int fd) {
  struct stat status {};
  if (fstat(fd, &status) == 0) SyncedFiles().push_back({status.st_ino, S_ISDIR(status.st_mode)});
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

TEST(PosixRecordFile, ANewFileAndItsDirectoryArePushedToTheMedium) {
  tests::TempDirectory dir;
  tests::WriteBytes(dir / "OLD.TXT", "");
  platform::posix::PosixFileSystem files;
  ASSERT_TRUE(files.OpenRecordFile(dir / "OLD.TXT").ok());
  EXPECT_TRUE(SyncedFiles().empty()) << "an existing file is only opened";
  ASSERT_TRUE(files.OpenRecordFile(dir / "CONVERS.TXT").ok());
  EXPECT_TRUE(WasSynced(dir / "CONVERS.TXT"));
  EXPECT_TRUE(WasSynced(dir.path()));
}

}  // namespace
