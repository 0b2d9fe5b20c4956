// SPDX-License-Identifier: MIT
// The built door given files that are not what they should be: a device, a
// FIFO or a directory where the link file or the drop file should be, and a
// wall linked by someone else. Each stops the door at once with its message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "tests/e2e/caller_terminal.h"
#include "tests/e2e/node_dir.h"
#include "tests/e2e/wall_screen.h"

namespace e2e {
namespace {

CallerDetails RemoteCaller() {
  CallerDetails caller;
  caller.port = 1;
  return caller;
}

// The node's link file with `drop` as the drop-file location.
void DropFileAt(const NodeDir& node, const std::string& drop) {
  std::vector<std::string> lines = LinkLines(DropFormat::DoorSys, "", true);
  lines[0] = drop;
  node.WriteLinkFile(0, lines);
}

TEST(E2eHostileFiles, ANodeFileThatIsNoFileStopsTheDoorAtOnce) {
  struct Case {
    const char* what;
    std::function<void(const NodeDir&)> spoil;
    std::string message;
    // For a link file: its second line, after "LINKTO.BBS in " and the node.
    std::string found = {};
  } const cases[] = {
      {"the drop file is /dev/zero", [](const NodeDir& n) { DropFileAt(n, "/dev/zero"); },
       "Where's /dev/zero Door file?"},
      {"the drop file is a FIFO",
       [](const NodeDir& n) {
         ASSERT_EQ(mkfifo(n.Path("PIPE.SYS").c_str(), 0600), 0);
         DropFileAt(n, "PIPE.SYS");
       },
       "Where's PIPE.SYS Door file?"},
      {"the drop file is a directory",
       [](const NodeDir& n) {
         n.MakeDirectory("NODE1");
         DropFileAt(n, "NODE1");
       },
       "Where's NODE1 Door file?"},
      {"the link file is a FIFO",
       [](const NodeDir& n) {
         n.Remove("LINKTO.BBS");
         ASSERT_EQ(mkfifo(n.Path("LINKTO.BBS").c_str(), 0600), 0);
       },
       "Unknown", " cannot be read (Access denied)"},
      {"the link file leads to /dev/zero",
       [](const NodeDir& n) {
         n.Remove("LINKTO.BBS");
         n.Link("LINKTO.BBS", "/dev/zero");
       },
       "Unknown", " cannot be read (Access denied)"},
      {"the link file is a directory",
       [](const NodeDir& n) {
         n.Remove("LINKTO.BBS");
         n.MakeDirectory("LINKTO.BBS");
       },
       "Unknown", " is a directory"},
      {"the link file is huge",
       [](const NodeDir& n) { n.Write("LINKTO.BBS", std::string(70 * 1024, '1')); }, "Unknown",
       " is larger than 64 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NodeDir node;
    node.MakeNode(DropFormat::DoorSys, RemoteCaller(), true);
    c.spoil(node);
    CallerTerminal caller;
    caller.Start(node.path(), {NatterProgram(), "N0"});
    const ExitStatus status = caller.WaitForExit(kStep);
    EXPECT_TRUE(status.IsExit(0)) << status.Describe();
    // A link file that cannot be opened has a second line: what was found.
    const std::string expected =
        c.found.empty() ? c.message + "\n"
                        : c.message + "\nLINKTO.BBS in " + node.path() + c.found + "\n";
    EXPECT_TRUE(caller.Errors().starts_with(expected)) << caller.Errors();
  }
}

TEST(E2eHostileFiles, AWallLinkedByAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "links of another user can only be made by root";
  NodeDir node;
  node.MakeNode(DropFormat::DoorSys, RemoteCaller(), true);
  node.Write("ELSEWHERE/WALL", "");
  node.Link("CONVERS.TXT", node.Path("ELSEWHERE/WALL"));
  ASSERT_EQ(lchown(node.Path("CONVERS.TXT").c_str(), 65534, 65534), 0);
  CallerTerminal caller;
  caller.Start(node.path(), {NatterProgram(), "N0"});
  const ExitStatus status = caller.WaitForExit(kStep);
  EXPECT_TRUE(status.ended) << status.Describe();
  EXPECT_EQ(caller.Errors(), "Access denied\nFile: CONVERS.TXT in " + node.path() + "\n");
  EXPECT_EQ(node.Read("ELSEWHERE/WALL"), "");
}

}  // namespace
}  // namespace e2e
