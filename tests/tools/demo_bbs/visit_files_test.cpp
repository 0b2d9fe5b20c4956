// SPDX-License-Identifier: MIT
#include "tools/demo_bbs/visit_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "door/drop_file.h"
#include "tests/fakes/fake_host.h"

namespace {

namespace fs = std::filesystem;
using bbs::VisitCaller;

// The fields are node, name, minutes left, date and time, as the DOOR.SYS checks below show. The
// node must agree with the 3 used for the link file and the door's state in NodeFiles.
const VisitCaller kAlice{3, "Alice Lee", 45, "12/22/26", "14:05"};

// Every line must end in CR LF. "a\r\nb\r\n" gives "a" and "b" and leaves `start` at 6, the text's
// size; a tail without CR LF is not returned but fails the expectation.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

// Opens in binary so that CR LF is compared as stored. A file that can't be opened reads as an
// empty string, so a missing file shows up as a mismatch in the caller.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TEST(DoorSysText, HasFiftyTwoCrLfLinesWithTheCallerWhereTheMapsLook) {
  const std::vector<std::string> lines = SplitCrLf(bbs::DoorSysText(kAlice));
  // Asserted, not just expected, because the indexes below reach 43 and would run past a shorter
  // list. They count from 0, so lines[17] is the eighteenth line; its value is 45 minutes times
  // 60, or 2700 seconds.
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0], "COM1:");
  EXPECT_EQ(lines[1], "38400");
  EXPECT_EQ(lines[3], "3");  // the node
  EXPECT_EQ(lines[9], "Alice Lee");
  EXPECT_EQ(lines[17], "2700");  // seconds left
  EXPECT_EQ(lines[18], "45");
  EXPECT_EQ(lines[19], "GR");
  EXPECT_EQ(lines[16], "12/22/26");
  EXPECT_EQ(lines[43], "14:05");
}

// The files as the door itself reads them: remote on COM1, the name, the
// minutes and the speed, on the BBS's connection rather than a serial device.
TEST(NodeFiles, ReadByTheDoorGiveTheCallerOnTheBbsConnection) {
  // Everything stays in the fake's file table: the link file names node3/DOOR.SYS, and the drop
  // file is stored under that same name for the door to find.
  fakes::FakeHost fake;
  std::string link;
  for (const Text& line : bbs::NodeLinkFile(3)) link += line + "\r\n";
  fake.files.files["LINKTO.3"] = link;
  fake.files.files["node3/DOOR.SYS"] = bbs::DoorSysText(kAlice);
  Door door(fake.host);
  door.state.nodeNumber = 3;
  try {
    // Caught below so that a door that gives up fails the test with its exit status and first
    // reported message.
    ReadCallerInfo(door);
  } catch (const fakes::ProgramEnded& ended) {
    FAIL() << "the door ended with status " << ended.status << ": "
           << (fake.process.reported.empty() ? "" : fake.process.reported.front());
  }
  EXPECT_EQ(door.state.callerName, "Alice Lee");
  EXPECT_EQ(door.state.comPort, 1);
  EXPECT_EQ(door.state.remotePort, 1);
  EXPECT_EQ(door.state.minutesLeft, 45);
  EXPECT_EQ(door.state.portSpeed, 38400);
  EXPECT_EQ(door.state.useFossil, 1);
  EXPECT_EQ(fake.lines.connectionOpens, 1);
  EXPECT_EQ(fake.lines.deviceOpens, 0);
}

// Gives each test an empty directory of its own, with nothing carried over from another test.
class BbsDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // not a literal.
    char pattern[] = "/tmp/natterbbs-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  // Lists directories as well as files, as paths relative to `dir`. Sorting is needed because
  // directory iteration has no fixed order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      names.push_back(fs::relative(entry.path(), dir).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir;
};

TEST_F(BbsDirectory, PrepareNodeWritesTheNodesFilesAndItsDirectories) {
  std::string kept;
  // PrepareNode comes first because it makes node2, the directory WriteDropFile then writes
  // DOOR.SYS into. nullopt means success.
  ASSERT_EQ(bbs::PrepareNode(dir, 2, kept), std::nullopt);
  EXPECT_EQ(kept, "");
  ASSERT_EQ(bbs::WriteDropFile(dir, {2, "Bo", 60, "01/02/26", "09:00"}), std::nullopt);
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"LINKTO.2", "SETUP.2", "natter", "node2", "node2/DOOR.SYS"}));
  const std::vector<std::string> link = SplitCrLf(ReadFile(dir / "LINKTO.2"));
  EXPECT_EQ(link, (std::vector<std::string>{"node2/DOOR.SYS", "10 01 25", "01 04 02", "19 01 06",
                                            "20 01 02 GR RIP", "02 01 07", "N81", "0", "0", "1",
                                            "1", "1"}));
  // The path takes 7 characters and 73 spaces fill it up to 80.
  EXPECT_EQ(ReadFile(dir / "SETUP.2"), "natter/" + std::string(73, ' '));
}

TEST_F(BbsDirectory, PrepareNodeKeepsTheSysopsOwnFiles) {
  const struct {
    std::vector<std::string> present;
    std::string kept;
  } cases[] = {
      {{"LINKTO.1"}, "LINKTO.1"},
      {{"SETUP.1"}, "SETUP.1"},
      {{"LINKTO.1", "SETUP.1"}, "LINKTO.1, SETUP.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    // Starts each case from an empty directory; otherwise the files of the case before would be
    // found and reported as kept.
    fs::remove_all(dir);
    fs::create_directory(dir);
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before PrepareNode looks.
    for (const std::string& name : c.present) std::ofstream(dir / name) << "the sysop's own";
    std::string kept;
    ASSERT_EQ(bbs::PrepareNode(dir, 1, kept), std::nullopt);
    EXPECT_EQ(kept, c.kept);
    for (const std::string& name : c.present) EXPECT_EQ(ReadFile(dir / name), "the sysop's own");
    // The four are LINKTO.1, SETUP.1, natter and node1, whichever of the first two were there
    // before.
    EXPECT_EQ(Names().size(), 4u) << "no scratch file is left behind";
  }
}

TEST_F(BbsDirectory, WriteDropFileReplacesTheLastVisitsFile) {
  std::string kept;
  ASSERT_EQ(bbs::PrepareNode(dir, 1, kept), std::nullopt);
  // The longer name goes first so that a rewrite that failed to shorten the file would leave old
  // bytes behind. The count of five below is PrepareNode's four names plus DOOR.SYS.
  ASSERT_EQ(bbs::WriteDropFile(dir, {1, "A much longer first name", 60, "", ""}), std::nullopt);
  ASSERT_EQ(bbs::WriteDropFile(dir, {1, "Bo", 60, "", ""}), std::nullopt);
  EXPECT_EQ(SplitCrLf(ReadFile(dir / "node1/DOOR.SYS"))[9], "Bo");
  EXPECT_EQ(Names().size(), 5u);
}

TEST_F(BbsDirectory, AMissingBbsDirectoryIsAFailureNamingThePath) {
  std::string kept;
  const bbs::Failure failure = bbs::PrepareNode((dir / "gone").string(), 1, kept);
  // Must hold before the failure is dereferenced for its message.
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find((dir / "gone").string()), std::string::npos) << *failure;
  EXPECT_TRUE(bbs::WriteDropFile((dir / "gone").string(), kAlice));
}

}  // namespace
