// SPDX-License-Identifier: MIT
// From the sysop's setup to a caller's visit: the files that the built
// utility writes are the ones the built door runs on.
#include "tests/e2e/setup/setup_session.h"
#include "tests/e2e/wall_screen.h"

namespace setup_e2e {
namespace {

using RoundTrip = SetupE2eTest;

TEST_F(RoundTrip, TheDoorVisitsOnTheFilesTheUtilityWrote) {
  const std::string directory = dir_.path();
  Start();
  // The link file for DOOR.SYS, the drop file in this directory: a path
  // that ends in a slash is not offered a backslash.
  ASSERT_TRUE(AwaitMainMenu());
  Type("b");
  ASSERT_TRUE(Await("LINKTO.BBS Creation Menu"));
  Type("d");
  ASSERT_TRUE(AwaitQuestion(19, "Path to Drop File DOOR.SYS [C:\\NATTER\\]:"));
  Type(directory + "/");
  Press("Enter");
  ASSERT_TRUE(Await("Your Modem SETUP? [N81]:"));
  Enters(6);
  ASSERT_TRUE(Await("Press <enter> to continue"));
  Press("Enter");
  // SETUP.CFG naming this directory, its backslash added when offered.
  ASSERT_TRUE(AwaitMainMenu());
  Type("a");
  ASSERT_TRUE(Await("SETUP.CFG Creation Menu"));
  Press("Enter");
  ASSERT_TRUE(Await("Path to Natterboard directory [C:\\NATTER\\]:"));
  Type(directory);
  Press("Enter");
  ASSERT_TRUE(Await("Add it now? (Y/N)"));
  Type("Y");
  ASSERT_TRUE(AwaitMainMenu());
  Press("Escape");
  ASSERT_TRUE(Exits(0));
  ASSERT_EQ(dir_.Read("LINKTO.BBS"),
            Lines(DefaultLinkLines(directory + "/DOOR.SYS", {"10 01 25", "01 04 02", "19 01 06",
                                                                 "20 01 02 GR RIP", "02 01 07"})));
  ASSERT_EQ(dir_.Read("SETUP.CFG"), e2e::Record(directory + "\\"));

  // A local caller's DOOR.SYS, as a BBS on Linux names it.
  e2e::CallerDetails caller;
  caller.firstName = "Round";
  caller.lastName = "Tripper";
  caller.minutes = 42;
  dir_.Write("door.sys", e2e::DropFileBytes(e2e::DropFormat::DoorSys, caller));

  StartDoor({"N0"});
  ScreenGrid shown(25, 80);
  ASSERT_TRUE(Await(e2e::PromptRow("42:30"), &shown));
  EXPECT_NE(shown.Row(25).find("Round Tripper"), std::string::npos) << shown.Dump();
  Type("2");
  ASSERT_TRUE(Await("->▐"));
  Type("set up by hand");
  Press("Enter");
  ASSERT_TRUE(Exits(0));

  const std::string wall = dir_.Read("CONVERS.TXT");
  ASSERT_EQ(wall.size(), 16u * 80u);
  EXPECT_EQ(e2e::RecordOf(wall, 15), e2e::Record(e2e::Heading("Round Tripper", '2')));
  EXPECT_EQ(e2e::RecordOf(wall, 16), e2e::Record(e2e::EntryText("set up by hand")));
}

// Directories with a letter beyond ASCII, typed at the questions: the utility
// stores them in CP437 (é is 82h), the host names them in UTF-8, and the door
// finds them all the same.
TEST_F(RoundTrip, DirectoriesTypedWithAccentsAreFoundByTheDoor) {
  const std::string cafe = dir_.path() + "/Caf\xC3\xA9";
  dir_.MakeDirectory("Caf\xC3\xA9");
  dir_.Write("Caf\xC3\xA9/door.sys", e2e::DropFileBytes(e2e::DropFormat::DoorSys, {}));
  Start();
  ASSERT_TRUE(AwaitMainMenu());
  Type("b");
  ASSERT_TRUE(Await("LINKTO.BBS Creation Menu"));
  Type("d");
  ASSERT_TRUE(AwaitQuestion(19, "Path to Drop File DOOR.SYS [C:\\NATTER\\]:"));
  Type(cafe + "/");
  Press("Enter");
  ASSERT_TRUE(Await("Your Modem SETUP? [N81]:"));
  Enters(6);
  ASSERT_TRUE(Await("Press <enter> to continue"));
  Press("Enter");
  ASSERT_TRUE(AwaitMainMenu());
  Type("a");
  ASSERT_TRUE(Await("SETUP.CFG Creation Menu"));
  Press("Enter");
  ASSERT_TRUE(Await("Path to Natterboard directory [C:\\NATTER\\]:"));
  Type(cafe + "/");
  Press("Enter");
  ASSERT_TRUE(AwaitMainMenu());
  Press("Escape");
  ASSERT_TRUE(Exits(0));
  const std::string stored = dir_.path() + "/Caf\x82/";
  ASSERT_EQ(dir_.Read("SETUP.CFG"), e2e::Record(stored));
  ASSERT_EQ(dir_.Read("LINKTO.BBS").substr(0, stored.size() + 8), stored + "DOOR.SYS");

  StartDoor({"N0"});
  ASSERT_TRUE(Await(e2e::PromptRow("60:30")));
  Type("q");
  ASSERT_TRUE(Exits(0));
  EXPECT_TRUE(dir_.Exists("Caf\xC3\xA9/CONVERS.TXT"));
  EXPECT_FALSE(dir_.Exists("Caf\x82"));
}

}  // namespace
}  // namespace setup_e2e
