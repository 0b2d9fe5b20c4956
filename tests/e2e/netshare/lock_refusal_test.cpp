// SPDX-License-Identifier: MIT
// A share whose file system grants the same lock to two machines at once,
// as sshfs does: two bindfs mounts of one directory, each a machine whose
// kernel keeps the locks itself. A door there must stop with one clear line,
// writing nothing, rather than post under a lock that holds nothing off.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/e2e/netshare/gluster_rig.h"
#include "tests/e2e/netshare/share_check.h"
#include "tests/e2e/process_tools.h"

namespace netshare {
namespace {

constexpr double kMountSeconds = 30;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One directory and two bindfs mounts of it, "a" and "b"; unmounted, their
// processes ended and the directory removed however the test ends.
class BindfsPair {
 public:
  static std::unique_ptr<BindfsPair> Make(std::string& whyNot) {
    if (!CanMountFuse(whyNot)) return nullptr;
    if (e2e::RunCommand({"/bin/sh", "-c", "command -v bindfs"}).empty()) {
      whyNot = "bindfs is not installed";
      return nullptr;
    }
    if (!MakePrivateMounts(whyNot)) return nullptr;
    std::unique_ptr<BindfsPair> pair(new BindfsPair);
    pair->root_ = e2e::MakeTempDirectory("natter-bindfs-");
    std::filesystem::create_directories(pair->Shared());
    for (Mount* mount : {&pair->a_, &pair->b_}) {
      std::filesystem::create_directories(pair->root_ + "/" + mount->name);
      mount->process = StartChild({"bindfs", "-f", pair->Shared(), pair->Path(*mount)},
                                  pair->root_ + "/bindfs.out");
      const e2e::Deadline deadline(kMountSeconds);
      while (!IsFuseMount(pair->Path(*mount))) {
        if (deadline.Passed()) {
          whyNot = "bindfs did not mount: " + ReadFile(pair->root_ + "/bindfs.out");
          return nullptr;
        }
        usleep(20000);
      }
    }
    return pair;
  }
  ~BindfsPair() {
    for (Mount* mount : {&a_, &b_}) {
      umount2(Path(*mount).c_str(), MNT_DETACH);
      EndChild(mount->process);
    }
    if (!root_.empty()) e2e::RemoveTree(root_);
  }
  BindfsPair(const BindfsPair&) = delete;
  BindfsPair& operator=(const BindfsPair&) = delete;

  std::string A() const { return Path(a_); }
  std::string B() const { return Path(b_); }
  // The directory itself, as the server holds it.
  std::string Shared() const { return root_ + "/shared"; }

 private:
  struct Mount {
    std::string name;
    pid_t process = -1;
  };
  BindfsPair() = default;
  std::string Path(const Mount& mount) const { return root_ + "/" + mount.name; }

  std::string root_;
  Mount a_{"a"};
  Mount b_{"b"};
};

TEST(LockRefusal, AShareThatGrantsTwoMachinesOneLockStopsTheDoorWritingNothing) {
  std::string whyNot;
  const std::unique_ptr<BindfsPair> share = BindfsPair::Make(whyNot);
  if (!share) GTEST_SKIP() << "the refusal test cannot run here: " << whyNot;
  const stress::Board onB(1, share->B() + "/");
  std::ofstream(share->B() + "/NATLINK.CFG") << "; journal every entry\r\n";
  const std::string before = ReadFile(share->Shared() + "/CONVERS.TXT");

  // Machine a holds the wall's lock, and machine b is granted it all the same.
  LockHolder holder(share->A() + "/CONVERS.TXT");
  ASSERT_TRUE(holder.Holding());
  {
    const int fd = open((share->B() + "/CONVERS.TXT").c_str(), O_RDWR | O_CLOEXEC);
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &request), 0) << "the mounts share their locks";
    close(fd);
  }

  const Visit visit = PostEntry(onB, {1, 500});
  EXPECT_TRUE(visit.status.IsExit(1)) << visit.status.Describe();
  EXPECT_EQ(visit.errors, "File locks do not reach the other machines\nFile: " + share->B() +
                              "/CONVERS.TXT\n");
  EXPECT_FALSE(visit.posted) << "the caller was let type an entry that cannot be kept";
  EXPECT_EQ(ReadFile(share->Shared() + "/CONVERS.TXT"), before);
  EXPECT_FALSE(std::filesystem::exists(share->Shared() + "/NATLINK.JRN"));

  // Nor does a door alone on such a share post.
  ASSERT_TRUE(holder.LetGo());
  const Visit alone = PostEntry(onB, {1, 501});
  EXPECT_TRUE(alone.status.IsExit(1)) << alone.status.Describe();
  EXPECT_EQ(alone.errors.substr(0, alone.errors.find('\n')),
            "File locks do not reach the other machines");
  EXPECT_EQ(ReadFile(share->Shared() + "/CONVERS.TXT"), before);
}

}  // namespace
}  // namespace netshare
