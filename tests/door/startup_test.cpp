// SPDX-License-Identifier: MIT
#include "door/startup.h"

#include <gtest/gtest.h>

#include "tests/door/door_fixture.h"

namespace {

using doortest::DoorFixture;

// An N of either case counts, and the number is read from at most two characters: N123 gives 12,
// N-3 gives -3, and a blank before the digit is skipped. What is no number gives 0, so NODE N5 is
// node 0: its first N is followed by OD.
TEST(NodeFromCommandLine, ReadsTheTwoCharactersAfterTheFirstN) {
  struct Case {
    const char* line;
    std::optional<int> node;  // nothing: no N, the usage message
  } cases[] = {
      {"", std::nullopt}, {"X7", std::nullopt}, {"N1", 1},     {"n7", 7},    {"NX", 0},
      {"N", 0},           {"N 7", 7},           {"N123", 12},  {"N05", 5},   {"NODE N5", 0},
      {"  n18", 18},      {"N-3", -3},          {"N18 x", 18}, {"N.5", 0},   {"N1.", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto node = NodeFromCommandLine(c.line);
    ASSERT_EQ(node.has_value(), c.node.has_value());
    if (node) {
      EXPECT_EQ(*node, *c.node);
    }
  }
}

TEST(JoinArguments, JoinsWithOneBlank) {
  // argv[0], the program's name, is left out; otherwise its own N would be found first and give
  // node 0.
  const char* argv[] = {"NATTER", "n", "7"};
  EXPECT_EQ(JoinArguments(3, argv), "n 7");
  EXPECT_EQ(NodeFromCommandLine(JoinArguments(3, argv)), 7);
}

TEST(Usage, WithoutANodeNumberOnlyTheMessageIsShown) {
  DoorFixture f;
  // A copy, so that the check at the end shows that no file was created or changed.
  const auto filesBefore = f.fake.files.files;
  EXPECT_EQ(f.Visit("hello"), 0);
  EXPECT_EQ(f.Row(1).substr(0, 61), "Note: You must now pass a node number to Natterboard, in the ");
  EXPECT_EQ(f.Row(4).substr(0, 60), "      so on.  Read the .docs for info on setting this up.   ");
  EXPECT_EQ(f.fake.console.View().At(1, 1).foreground, 9);
  // Four lines and two empty ones leave the cursor on row 7; the empty ones are not in reported.
  EXPECT_EQ(f.fake.console.Row(), 7);  // after two empty lines
  ASSERT_EQ(f.fake.process.reported.size(), 4u);
  EXPECT_EQ(f.fake.process.reported[1], "      form Nx.  such as NATTER N0 (for a single-node bbs) or");
  EXPECT_EQ(f.fake.files.files, filesBefore);
  EXPECT_EQ(f.fake.lines.connectionOpens + f.fake.lines.deviceOpens, 0);
  EXPECT_FALSE(f.fake.display.started);
}

}  // namespace
