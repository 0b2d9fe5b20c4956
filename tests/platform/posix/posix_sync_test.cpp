// SPDX-License-Identifier: MIT
// A file the binding creates is pushed to the medium, and so is the directory
// that names it; on a network share what was written is pushed before the
// lock goes. This program watches the fsync and fdatasync calls the binding
// makes: its own take the place of the C library's for every object linked
// into it.
#include <fcntl.h>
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

// Whether a flush of `fd` happened while a lock on its file was held: a
// request from another open file of the same file finds it in the way.
std::vector<bool>& DataSyncsUnderLock() {
  static std::vector<bool> locked;
  return locked;
}

bool LockedElsewhere(int fd) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (other < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool locked = fcntl(other, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  close(other);
  return locked;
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

extern "C" int fdatasync(int fd) {
  DataSyncsUnderLock().push_back(LockedElsewhere(fd));
  return static_cast<int>(syscall(SYS_fdatasync, fd));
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

namespace {

// On a local disk the lock goes before the flush, so that nodes posting at
// once share the disk's commits; on a network share the flush comes first,
// or the next machine reads a wall still held back in this one's client.
TEST(PosixRecordFile, OnANetworkShareTheFlushComesBeforeTheLockGoes) {
  tests::TempDirectory dir;
  platform::posix::PosixFileSystem files;
  for (const platform::ShareMode mode : {platform::ShareMode::kLocal, platform::ShareMode::kNetwork}) {
    const bool network = mode == platform::ShareMode::kNetwork;
    SCOPED_TRACE(network ? "network" : "local");
    auto opened =
        files.OpenRecordFile(dir / "CONVERS.TXT", platform::LockMode::kExclusive, 1, mode);
    ASSERT_TRUE(opened.ok());
    platform::RecordFile& file = *opened.value;
    EXPECT_EQ(file.OnNetworkShare(), network);
    DataSyncsUnderLock().clear();
    ASSERT_EQ(file.Write(0, std::string(1280, 'x')), platform::FileError::kNone);
    file.Unlock();
    ASSERT_EQ(file.Flush(), platform::FileError::kNone);
    EXPECT_EQ(DataSyncsUnderLock(), std::vector<bool>{network}) << "one flush, and when";
  }
}

}  // namespace
