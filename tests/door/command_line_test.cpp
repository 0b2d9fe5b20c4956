// SPDX-License-Identifier: MIT
// The door's options: taken out before the node rule, a drop file named on
// the command line with maps from its name, node 0's files for a node
// without its own, and the file a missing link file was looked for as.
#include "door/command_line.h"

#include <gtest/gtest.h>

#include "door/drop_file.h"
#include "tests/door/door_fixture.h"

namespace {

using doortest::DoorFixture;
using doortest::DoorSys;
using doortest::DoorSysLinkLines;
using doortest::Lines;

// Checks the way from the door's arguments to the files it reads for a caller. ParseDoorOptions
// splits the arguments into options and a remaining command line, and NodeFromCommandLine takes
// the node from that remainder alone. The later tests skip parsing: they set the node and the drop
// file option directly on a door with fake files, then call ReadCallerInfo and, where it succeeds,
// ReadMainConfiguration. What they compare is which file's content ended up in the door's state,
// or which messages were reported when the door gave up.
TEST(ParseDoorOptions, TakesOutOptionsAndLeavesTheRestToTheNodeRule) {
  struct Case {
    std::vector<std::string> arguments;
    const char* dropFile;  // null: none
    bool utf8;
    bool help;
    bool version;
    // What is left after the options are taken out, joined by single blanks. An option the parser
    // does not know stays in it.
    const char* commandLine;
    // Empty when there is no command line at all. A command line that names no usable number gives
    // 0 instead, as "NODE N5" does.
    std::optional<int> node;
  } cases[] = {
      {{"N1"}, nullptr, false, false, false, "N1", 1},
      {{"n", "7"}, nullptr, false, false, false, "n 7", 7},
      {{"NODE", "N5"}, nullptr, false, false, false, "NODE N5", 0},
      {{}, nullptr, false, false, false, "", std::nullopt},
      {{"N3", "--dropfile", "/sbbs/node1/door.sys"},
       "/sbbs/node1/door.sys",
       false,
       false,
       false,
       "N3",
       3},
      {{"-D", "/sbbs/node1/DOOR32.SYS", "N12"},
       "/sbbs/node1/DOOR32.SYS",
       false,
       false,
       false,
       "N12",
       12},
      {{"-D", "/mystic/temp4/DOOR32.SYS", "-N", "4"},
       "/mystic/temp4/DOOR32.SYS",
       false,
       false,
       false,
       "-N 4",
       4},
      {{"--dropfile=/bbs/n1/chain.txt", "N1"}, "/bbs/n1/chain.txt", false, false, false, "N1", 1},
      {{"--utf8", "N2"}, nullptr, true, false, false, "N2", 2},
      {{"--version"}, nullptr, false, false, true, "", std::nullopt},
      {{"--help", "N9"}, nullptr, false, true, false, "N9", 9},
      {{"N1", "--unknown"}, nullptr, false, false, false, "N1 --unknown", 1},
      {{"-D", "--utf8", "N1"}, "--utf8", false, false, false, "N1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    const DoorOptions options = ParseDoorOptions(c.arguments);
    EXPECT_EQ(options.error, "");
    // Presence is compared first and the value only when both sides have one, so a mismatch fails
    // the test without reading an empty optional.
    EXPECT_EQ(options.dropFile.has_value(), c.dropFile != nullptr);
    if (c.dropFile && options.dropFile) {
      EXPECT_EQ(*options.dropFile, c.dropFile);
    }
    EXPECT_EQ(options.utf8, c.utf8);
    EXPECT_EQ(options.help, c.help);
    EXPECT_EQ(options.version, c.version);
    EXPECT_EQ(options.commandLine, c.commandLine);
    EXPECT_EQ(NodeFromCommandLine(options.commandLine), c.node);
  }
}

TEST(ParseDoorOptions, ADropFileOptionWithoutAPathIsAnError) {
  // An empty path counts as a missing one in both spellings. The first vector is written out with
  // its type because the list's element type is deduced from it; bare braces have none.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"N1", "-D"},
                                                    {"--dropfile"},
                                                    {"--dropfile", "", "N1"},
                                                    {"--dropfile=", "N1"}}) {
    SCOPED_TRACE(arguments.front());
    EXPECT_NE(ParseDoorOptions(arguments).error, "");
  }
}

TEST(HelpText, NamesEveryOption) {
  for (const char* option : {"--dropfile PATH", "-D", "--utf8", "--help", "--version"}) {
    EXPECT_NE(HelpText().find(option), std::string_view::npos) << option;
  }
  EXPECT_TRUE(VersionLine().starts_with("NATTER (Natterboard) "));
}

// A node without files of its own, node 0's set, and a CHAIN.TXT where the
// BBS writes it.
struct OneSetFixture : DoorFixture {
  OneSetFixture() {
    std::vector<std::string> chain(21, "x");
    chain[1] = "Jo Wren";
    chain[19] = "19200";
    chain[20] = "0";
    fake.files.files["/sbbs/node3/CHAIN.TXT"] = Lines(chain);
    fake.files.files["SETUP.CFG"] = doortest::Record("/srv/natter/");
    door.state.nodeNumber = 3;
    fake.files.currentDirectory = "/srv/natter";
  }
  // Runs the read and turns the end of the program into a value: the exit status, or -1 when
  // ReadCallerInfo returned normally. The door ends with status 0 in the failing cases below, so 0
  // could not stand for success.
  int Read() {
    try {
      ReadCallerInfo(door);
    } catch (const fakes::ProgramEnded& ended) {
      return ended.status;
    }
    return -1;
  }
};

TEST(DropFileOption, MapsFollowTheNameAndNodeZerosFilesServeEveryNode) {
  OneSetFixture f;
  f.door.options.dropFile = "/sbbs/node3/CHAIN.TXT";
  EXPECT_EQ(f.Read(), -1);
  EXPECT_EQ(f.door.state.callerName, "Jo Wren");
  EXPECT_EQ(f.door.state.minutesLeft, 15);  // CHAIN.TXT's maps, not DOOR.SYS's
  ReadMainConfiguration(f.door);
  EXPECT_EQ(f.door.state.doorDirectory, "/srv/natter/");
  // ReadMainRecords creates a file that is missing, so falling back to SETUP.CFG must happen
  // without such a read of SETUP.3; otherwise the node would get an empty file of its own.
  EXPECT_EQ(f.fake.files.files.count("SETUP.3"), 0u);  // not created
}

TEST(DropFileOption, ANodesOwnFilesAndALinkFilesMapsStayWhenTheNameHasNoKey) {
  OneSetFixture f;
  // The name caller.txt points to no known format, so the maps have to come from LINKTO.3. The
  // location in that link file gives way to the path in the option.
  f.fake.files.files["/bbs/n3/caller.txt"] = Lines(DoorSys("COM0:", "Own Maps"));
  f.fake.files.files["LINKTO.3"] = Lines(DoorSysLinkLines("ignored.sys"));
  f.fake.files.files["SETUP.3"] = doortest::Record("/srv/node3/");
  f.door.options.dropFile = "/bbs/n3/caller.txt";
  EXPECT_EQ(f.Read(), -1);
  EXPECT_EQ(f.door.state.callerName, "Own Maps");
  ReadMainConfiguration(f.door);
  EXPECT_EQ(f.door.state.doorDirectory, "/srv/node3/");
}

TEST(DropFileOption, WithoutItANodeNeedsItsOwnLinkFile) {
  // Node 3 has no LINKTO.3 and no drop file is named, so node 0's link file must not be used in
  // its place: only LINKTO.3 appears in the message.
  OneSetFixture f;
  EXPECT_EQ(f.Read(), 0);
  EXPECT_EQ(
      f.fake.process.reported,
      (std::vector<std::string>{"Unknown", "Looked for LINKTO.3 in /srv/natter (File not found)"}));
  // Only the start of each row is compared, so the check does not depend on what fills or cuts the
  // rest of it.
  EXPECT_EQ(f.Row(1).substr(0, 7), "Unknown");
  EXPECT_EQ(f.Row(2).substr(0, 10), "Looked for");
}

TEST(DropFileOption, AMissingLinkFileNamesBothFilesLookedFor) {
  OneSetFixture f;
  // With the option set, node 0's link file is the second choice; both must be gone before the
  // door gives up.
  f.fake.files.files.erase("LINKTO.BBS");
  f.door.options.dropFile = "/sbbs/node3/CHAIN.TXT";
  EXPECT_EQ(f.Read(), 0);
  EXPECT_EQ(f.fake.process.reported.at(1),
            "Looked for LINKTO.3 and LINKTO.BBS in /srv/natter (File not found)");
  // A link file that is there but short keeps its one stage message.
  OneSetFixture shortFile;
  // One line is fewer than the 10 needed. The file was found, so no "Looked for" line may follow
  // the message.
  shortFile.fake.files.files["LINKTO.3"] = Lines({"CHAIN.TXT"});
  EXPECT_EQ(shortFile.Read(), 0);
  EXPECT_EQ(shortFile.fake.process.reported,
            std::vector<std::string>{"Not all 10 lines in LINKTO"});
}

}  // namespace
