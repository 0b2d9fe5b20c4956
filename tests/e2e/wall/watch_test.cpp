// SPDX-License-Identifier: MIT
// natterwall export --watch on real files with the real door: a post is
// exported within a second, a visit that writes nothing is not exported
// again, the watch costs no processor time while the wall is unchanged, and
// it ends with status 0 on SIGTERM and on SIGINT.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/node_dir.h"
#include "tests/e2e/process_tools.h"
#include "tests/e2e/tmux_screen.h"
#include "tests/e2e/wall/wall_rig.h"
#include "tests/e2e/wall_screen.h"

namespace {

struct Watch {
  pid_t pid = -1;
  Watch(const e2e::NodeDir& node) {
    pid = fork();
    if (pid == 0) {
      const std::string program = wallrig::NatterwallProgram();
      execl(program.c_str(), program.c_str(), "--dir", node.path().c_str(), "export", "--watch",
            "--json", node.Path("wall.json").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Watch() {
    if (pid > 0 && !e2e::WaitForChild(pid, 0).ended) e2e::KillChild(pid);
  }
};

ino_t Inode(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// A local visit on the demo node in tmux: `keys` typed one by one once the
// door is ready for each.
void Visit(const e2e::NodeDir& node, const std::vector<std::string>& keys) {
  e2e::TmuxScreen screen(node.path(), {e2e::NatterProgram(), "N0"});
  ASSERT_TRUE(screen.WaitForText("Enter Your Choice:", e2e::kStep));
  for (const std::string& key : keys) {
    if (key == "Enter") {
      screen.Press("Enter");
    } else {
      screen.Type(key);
      if (key == "1") {
        ASSERT_TRUE(screen.WaitForText("->", e2e::kStep));
      }
    }
  }
  ASSERT_TRUE(screen.WaitForExit(e2e::kStep).IsExit(0));
}

TEST(ExportWatch, FollowsTheDoorAndSleepsOtherwise) {
  e2e::NodeDir node;
  node.CopyDemo();
  Watch watch(node);
  ASSERT_TRUE(e2e::PumpUntil([&] { return node.Exists("wall.json"); }, 30,
                             [](int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }));
  const ino_t first = Inode(node.Path("wall.json"));

  // The door opens the wall for writing and writes nothing: no new export.
  Visit(node, {"q"});
  usleep(300'000);
  EXPECT_EQ(Inode(node.Path("wall.json")), first);

  // Idle: no processor time at all.
  EXPECT_EQ(e2e::CpuTicksOver(watch.pid, 1.0), 0);

  // A post is exported within a second of the door's end.
  Visit(node, {"1", "h", "e", "y", "Enter"});
  const e2e::Deadline second(1.0);
  while (!second.Passed() &&
         node.Read("wall.json").find("\"text\": \"hey\"") == std::string::npos) {
    usleep(10'000);
  }
  EXPECT_NE(node.Read("wall.json").find("\"text\": \"hey\""), std::string::npos);

  kill(watch.pid, SIGTERM);
  EXPECT_TRUE(e2e::WaitForChild(watch.pid, 30).IsExit(0));
  watch.pid = -1;
}

TEST(ExportWatch, CtrlCEndsItWithStatusZero) {
  e2e::NodeDir node;
  Watch watch(node);
  ASSERT_TRUE(e2e::PumpUntil([&] { return node.Exists("wall.json"); }, 30,
                             [](int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }));
  kill(watch.pid, SIGINT);
  EXPECT_TRUE(e2e::WaitForChild(watch.pid, 30).IsExit(0));
  watch.pid = -1;
  EXPECT_FALSE(node.Exists("CONVERS.TXT")) << "a missing wall is not made";
}

}  // namespace
