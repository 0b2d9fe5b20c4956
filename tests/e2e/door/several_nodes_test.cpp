// SPDX-License-Identifier: MIT
// Several nodes of one BBS visiting at once: five doors, each with its own
// node files in one directory and its own caller, share one wall file.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

#include "tests/e2e/caller_terminal.h"
#include "tests/e2e/node_dir.h"
#include "tests/e2e/wall_screen.h"

namespace e2e {
namespace {

constexpr int kNodes = 5;

// A host path as a DOS path on drive C:, the root's drive.
std::string DosPath(const std::string& path) {
  std::string dos = "C:" + path;
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

std::string Line(int node) {
  return "a line from node " + std::to_string(node);
}

std::string CallerName(int node) {
  return "Node " + std::to_string(node);
}

char Key(int node) {
  return static_cast<char>('0' + node);
}

// Nodes 1 to 5: LINKTO.n and SETUP.n side by side, each node's drop file in
// its own temporary directory, the wall in the door directory "natter".
void MakeNodes(const NodeDir& bbs) {
  bbs.MakeDirectory("natter");
  for (int n = 1; n <= kNodes; ++n) {
    const std::string temp = "temp" + std::to_string(n);
    CallerDetails caller;
    caller.firstName = "Node";
    caller.lastName = std::to_string(n);
    caller.port = 1;
    bbs.Write(temp + "/door.sys", DropFileBytes(DropFormat::DoorSys, caller));
    bbs.WriteLinkFile(n, LinkLines(DropFormat::DoorSys, bbs.Path(temp) + "/", true));
    bbs.WriteMainConfig(n, DosPath(bbs.Path("natter") + "/"));
  }
}

TEST(E2eSeveralNodes, FiveNodesPostingAtOnceKeepEveryEntry) {
  NodeDir bbs;
  MakeNodes(bbs);
  std::vector<std::unique_ptr<CallerTerminal>> callers;
  for (int n = 1; n <= kNodes; ++n) {
    callers.push_back(std::make_unique<CallerTerminal>());
    callers.back()->Start(bbs.path(), {NatterProgram(), "N" + std::to_string(n)});
  }
  for (int n = 1; n <= kNodes; ++n) {
    CallerTerminal& caller = *callers[static_cast<std::size_t>(n - 1)];
    ASSERT_TRUE(caller.WaitForText(PromptRow("60:30"), kStep))
        << "node " << n << "\n"
        << caller.Screen().Dump() << caller.Errors();
    caller.Send(std::string(1, Key(n)));
    ASSERT_TRUE(caller.WaitForBytes("\xDE\x08", kStep)) << "node " << n;
    caller.Send(Line(n));
    ASSERT_TRUE(caller.WaitForText("->" + Line(n) + "▐", kStep)) << "node " << n;
  }
  // Every line is ended at the same moment.
  for (auto& caller : callers) caller->Send("\r");
  for (int n = 1; n <= kNodes; ++n) {
    const ExitStatus status = callers[static_cast<std::size_t>(n - 1)]->WaitForExit(kStep);
    EXPECT_TRUE(status.IsExit(0)) << "node " << n << ": " << status.Describe();
  }

  const std::string wall = bbs.Read("natter/CONVERS.TXT");
  ASSERT_EQ(wall.size(), 1280u);
  EXPECT_EQ(wall.substr(0, 6 * 80), std::string(6 * 80, '\0')) << "three entries still empty";
  std::set<std::pair<std::string, std::string>> posted;
  std::set<std::pair<std::string, std::string>> expected;
  for (int k = 4; k <= 8; ++k) posted.emplace(RecordOf(wall, 2 * k - 1), RecordOf(wall, 2 * k));
  for (int n = 1; n <= kNodes; ++n) {
    expected.emplace(Record(Heading(CallerName(n), Key(n))), Record(EntryText(Line(n))));
  }
  EXPECT_EQ(posted, expected);
}

}  // namespace
}  // namespace e2e
