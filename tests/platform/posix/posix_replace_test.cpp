// SPDX-License-Identifier: MIT
// Replacing a file whole as the setup utility saves one: what the sysop set on
// the old file stays (owner, group, mode, a link to it), a directory the sysop
// cannot write still takes a save of a writable file, and temporary files of
// an interrupted save go. Run as root, the cases of another user run in a
// child that has become that user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/posix/posix_files.h"
#include "tests/fixtures/temp_directory.h"

namespace {

using platform::FileError;
using platform::posix::PosixFileSystem;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

struct stat StatOf(const std::string& path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return status;
}

std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// ReplaceFile run by the user nobody, in a child; its result.
FileError ReplaceAsNobody(const std::string& path, std::string_view bytes) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0) {
      _exit(100);
    }
    _exit(static_cast<int>(PosixFileSystem().ReplaceFile(path, bytes)));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return static_cast<FileError>(WIFEXITED(status) ? WEXITSTATUS(status) : 100);
}

class PosixReplaceAsRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to own files as another user";
    // Everyone may look into the test's directory; only root may write it.
    fs::permissions(dir_.path(), fs::perms(0755));
  }
  tests::TempDirectory dir_;
  PosixFileSystem files_;
};

TEST_F(PosixReplaceAsRoot, TheFileKeepsItsOwnerAndGroupAndLosesItsSetIdBits) {
  const std::string path = dir_ / "SETUP.CFG";
  tests::WriteBytes(path, "old");
  ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(path.c_str(), 06755), 0);
  ASSERT_EQ(files_.ReplaceFile(path, "new"), FileError::kNone);
  const struct stat after = StatOf(path);
  EXPECT_EQ(after.st_uid, kNobody);
  EXPECT_EQ(after.st_gid, kNobody);
  EXPECT_EQ(after.st_mode & 07777, 0755u);
  EXPECT_EQ(tests::ReadBytes(path), "new");
}

TEST_F(PosixReplaceAsRoot, AUserWhoMayNotKeepTheOwnerStillSaves) {
  fs::permissions(dir_.path(), fs::perms(0777));
  const std::string path = dir_ / "LINKTO.BBS";
  tests::WriteBytes(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  EXPECT_EQ(ReplaceAsNobody(path, "new"), FileError::kNone);
  EXPECT_EQ(tests::ReadBytes(path), "new");
  EXPECT_EQ(StatOf(path).st_uid, kNobody);
}

TEST_F(PosixReplaceAsRoot, AReadOnlyDirectoryTakesASaveOfAWritableFileInPlace) {
  const std::string path = dir_ / "LINKTO.BBS";
  tests::WriteBytes(path, "the old, longer, text");
  ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  const ino_t inode = StatOf(path).st_ino;
  EXPECT_EQ(ReplaceAsNobody(path, "new"), FileError::kNone);
  EXPECT_EQ(tests::ReadBytes(path), "new");
  EXPECT_EQ(StatOf(path).st_ino, inode);
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"LINKTO.BBS"});
}

TEST_F(PosixReplaceAsRoot, AReadOnlyDirectoryAndFileRefuseTheSave) {
  const std::string path = dir_ / "LINKTO.BBS";
  tests::WriteBytes(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);  // root's: nobody may only read it
  EXPECT_EQ(ReplaceAsNobody(path, "new"), FileError::kAccessDenied);
  EXPECT_EQ(ReplaceAsNobody(dir_ / "LINKTO.2", "new"), FileError::kAccessDenied);
  EXPECT_EQ(tests::ReadBytes(path), "old");
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"LINKTO.BBS"});
}

// A node file linked into a shared directory, as a sysop links one node's
// files to another's.
class PosixReplaceLinked : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "node");
    fs::create_directory(dir_ / "shared");
    tests::WriteBytes(target_, "old");
    chmod(target_.c_str(), 0640);
  }
  tests::TempDirectory dir_;
  const std::string link_ = dir_ / "node/LINKTO.1";
  const std::string target_ = dir_ / "shared/LINKTO.1";
  PosixFileSystem files_;
};

TEST_F(PosixReplaceLinked, TheFileALinkLeadsToIsReplacedInItsOwnDirectory) {
  fs::create_symlink("../shared/LINKTO.1", link_);
  ASSERT_EQ(files_.ReplaceFile(link_, "new"), FileError::kNone);
  EXPECT_TRUE(fs::is_symlink(link_));
  EXPECT_EQ(tests::ReadBytes(target_), "new");
  EXPECT_EQ(StatOf(target_).st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(dir_ / "node"), std::vector<std::string>{"LINKTO.1"});
  EXPECT_EQ(Entries(dir_ / "shared"), std::vector<std::string>{"LINKTO.1"});
}

TEST_F(PosixReplaceLinked, ALinkThatLeadsNowhereIsReplacedItself) {
  fs::create_symlink(dir_ / "shared/GONE", link_);
  ASSERT_EQ(files_.ReplaceFile(link_, "new"), FileError::kNone);
  EXPECT_FALSE(fs::is_symlink(link_));
  EXPECT_EQ(tests::ReadBytes(link_), "new");
  EXPECT_FALSE(fs::exists(dir_ / "shared/GONE"));
}

TEST_F(PosixReplaceLinked, ALinkOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "links of another user can only be made by root";
  fs::create_symlink(target_, link_);
  ASSERT_EQ(lchown(link_.c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(files_.ReplaceFile(link_, "new"), FileError::kAccessDenied);
  EXPECT_EQ(tests::ReadBytes(target_), "old");
  EXPECT_TRUE(fs::is_symlink(link_));
}

TEST(PosixReplaceFile, TemporaryFilesAnInterruptedSaveLeftAreRemoved) {
  tests::TempDirectory dir;
  const std::string stale = dir / ".SETUP.CFG.a1B2c3";
  const std::string fresh = dir / ".SETUP.CFG.x9Y8z7";  // a save under way
  const std::string other = dir / ".SETUP.CFG.keep";    // not of our pattern
  const std::string otherFile = dir / ".LINKTO.BBS.a1B2c3";
  for (const std::string& path : {stale, fresh, other, otherFile}) tests::WriteBytes(path, "x");
  const timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  for (const std::string& path : {stale, other, otherFile}) {
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), anHourAgo, 0), 0);
  }
  ASSERT_EQ(PosixFileSystem().ReplaceFile(dir / "SETUP.CFG", "new"), FileError::kNone);
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{".LINKTO.BBS.a1B2c3", ".SETUP.CFG.keep",
                                                           ".SETUP.CFG.x9Y8z7", "SETUP.CFG"}));
}

}  // namespace
