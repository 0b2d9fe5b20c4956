// SPDX-License-Identifier: MIT
// The demo BBS with the real door behind it: telnet callers on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/demo_bbs/bbs_harness.h"

namespace {

using bbstest::BbsProcess;
using bbstest::TelnetCaller;

// The screen text with the blanks that end each line removed: wall records
// are shown filled with blanks.
std::string Trimmed(const std::string& screen) {
  std::string text;
  for (char byte : screen) {
    if (byte == '\r') text.erase(text.find_last_not_of(' ') + 1);
    text += byte;
  }
  return text;
}

// One visit up to the action prompt: the name, then the wall and its menu.
void EnterDoor(TelnetCaller& caller, const std::string& nameKeys) {
  ASSERT_TRUE(caller.WaitFor("Your name: ")) << caller.Screen();
  caller.Type(nameKeys);
  ASSERT_TRUE(caller.WaitFor("Natterboard")) << caller.Screen();
  ASSERT_TRUE(caller.WaitFor("Enter Your Choice: ")) << caller.Screen();
}

// The action key, then the input field up to its cursor block: the door
// drops what was typed before the block is shown.
void StartLine(TelnetCaller& caller, const std::string& key, std::string_view block = "\xDE") {
  caller.Type(key);
  ASSERT_TRUE(caller.WaitFor("What do you wish to say?")) << caller.Screen();
  ASSERT_TRUE(caller.WaitFor(block)) << caller.Screen();
}

// The rest of a visit that posts: the line (its echo awaited before Enter,
// as a caller types), and the door's end, back at the BBS's menu.
void Post(TelnetCaller& caller, const std::string& key, const std::string& line,
          std::string_view block = "\xDE") {
  StartLine(caller, key, block);
  caller.Type(line);
  ASSERT_TRUE(caller.WaitFor(line)) << caller.Screen();
  caller.Type("\r");
  EXPECT_TRUE(caller.WaitFor("Your choice: ")) << caller.Screen();
}

// G at the menu: the BBS says goodbye and closes the line.
void Leave(TelnetCaller& caller) {
  caller.Type("g");
  EXPECT_TRUE(caller.WaitFor("Goodbye.")) << caller.Screen();
  EXPECT_TRUE(caller.WaitForClose()) << caller.Screen();
}

TEST(DemoBbs, TwoCallersAtOnceSeeEachOthersEntryWhenTheyAskForTheWallAgain) {
  BbsProcess bbs({"--nodes", "2", "--max-connections", "2"});
  ASSERT_NE(bbs.Port(), 0) << bbs.Log();
  TelnetCaller alice(bbs.Port());
  TelnetCaller bob(bbs.Port());
  // Both are in the door at the same time, on nodes 1 and 2, before
  // either posts. Enter arrives as CR LF from one and CR NUL from the other.
  EnterDoor(alice, "Alice\r\n");
  EnterDoor(bob, std::string("Bob\r\0", 5));
  Post(alice, "1", "Hello from Alice");
  Post(bob, "9", "Hi there, Alice");
  EXPECT_EQ(alice.Screen().find("Bob"), std::string::npos);
  ASSERT_TRUE(bbs.WaitForLog("visit of Bob ended (door exit 0)")) << bbs.Log();
  ASSERT_TRUE(bbs.WaitForLog("visit of Alice ended (door exit 0)")) << bbs.Log();
  // The wall again, on the same line: each sees what the other added.
  alice.Type("W");
  bob.Type("w");
  ASSERT_TRUE(alice.WaitFor("Enter Your Choice: ")) << alice.Screen();
  ASSERT_TRUE(bob.WaitFor("Enter Your Choice: ")) << bob.Screen();
  const std::string aliceSees = Trimmed(alice.Screen());
  const std::string bobSees = Trimmed(bob.Screen());
  EXPECT_NE(aliceSees.find("Bob screams\r\nHi there, Alice"), std::string::npos) << aliceSees;
  EXPECT_NE(bobSees.find("Alice says\r\nHello from Alice"), std::string::npos) << bobSees;
  // Q posts nothing; the door ends, and G at the menu closes the line.
  alice.Type("q");
  bob.Type("Q");
  ASSERT_TRUE(alice.WaitFor("Your choice: ")) << alice.Screen();
  ASSERT_TRUE(bob.WaitFor("Your choice: ")) << bob.Screen();
  Leave(alice);
  Leave(bob);
  EXPECT_EQ(bbs.WaitForExit(), 0) << bbs.Log();
  EXPECT_EQ(bbs.Log().find("hung up"), std::string::npos) << bbs.Log();
}

TEST(DemoBbs, NegotiatesAsABbsAndRefusesOtherOptions) {
  BbsProcess bbs({"--once", "--cp437"});
  TelnetCaller caller(bbs.Port(), bbstest::Terminal::kScript);
  ASSERT_TRUE(caller.WaitFor("node 1 of 4")) << caller.Screen();
  ASSERT_TRUE(caller.WaitFor("Your name: "));
  const std::string greeting = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03";
  EXPECT_EQ(caller.Commands().substr(0, greeting.size()), greeting);
  EXPECT_TRUE(caller.WaitForCommand("\xFF\xFE\x18")) << "DONT TERMINAL-TYPE";
  caller.HangUp();
  EXPECT_EQ(bbs.WaitForExit(), 0) << bbs.Log();
  EXPECT_NE(bbs.Log().find("hung up at the name prompt"), std::string::npos) << bbs.Log();
}

TEST(DemoBbs, TurnsACallerAwayWhenEveryNodeIsBusyAndReusesAFreedNode) {
  BbsProcess bbs({"--nodes", "2", "--max-connections", "4"});
  TelnetCaller first(bbs.Port());
  TelnetCaller second(bbs.Port());
  ASSERT_TRUE(first.WaitFor("node 1 of 2"));
  ASSERT_TRUE(second.WaitFor("node 2 of 2"));
  TelnetCaller third(bbs.Port());
  EXPECT_TRUE(third.WaitFor("Sorry, all 2 nodes are busy.")) << third.Screen();
  EXPECT_TRUE(third.WaitForClose());
  first.HangUp();
  ASSERT_TRUE(bbs.WaitForLog("node 1: 127.0.0.1")) << bbs.Log();
  ASSERT_TRUE(bbs.WaitForLog("hung up at the name prompt")) << bbs.Log();
  TelnetCaller fourth(bbs.Port());
  EXPECT_TRUE(fourth.WaitFor("node 1 of 2")) << fourth.Screen();
}

// The pty carries the hang-up to the door, which ends; the wall is unchanged.
// The caller's terminal wants UTF-8 here.
TEST(DemoBbs, HangingUpInTheDoorEndsTheVisitWithoutAnEntry) {
  BbsProcess bbs({"--once", "--utf8"});
  TelnetCaller caller(bbs.Port());
  EnterDoor(caller, "Carol\r");
  EXPECT_NE(caller.Screen().find("░▒▓█ Natterboard █▓▒░"), std::string::npos) << caller.Screen();
  StartLine(caller, "1", "▐");
  caller.Type("never finished");
  ASSERT_TRUE(caller.WaitFor("never finished"));
  caller.HangUp();
  EXPECT_TRUE(bbs.WaitForLog("visit of Carol ended, the caller hung up (door exit 0)"))
      << bbs.Log();
  EXPECT_EQ(bbs.WaitForExit(), 0) << bbs.Log();
  std::ifstream wall(std::filesystem::path(bbs.Dir()) / "natter/CONVERS.TXT", std::ios::binary);
  std::ostringstream bytes;
  bytes << wall.rdbuf();
  EXPECT_EQ(bytes.str().find("Carol"), std::string::npos);
}

// What a UTF-8 caller types comes to the wall as CP437, as it is shown:
// é is stored as 82h and comes back to the caller as é.
TEST(DemoBbs, AUtf8CallersAccentedLetterIsStoredAsCp437) {
  BbsProcess bbs({"--utf8", "--max-connections", "2"});
  {
    TelnetCaller caller(bbs.Port());
    EnterDoor(caller, "Dora\r");
    StartLine(caller, "1", "▐");
    caller.Type("Café au lait");
    ASSERT_TRUE(caller.WaitFor("Café au lait")) << caller.Screen();
    caller.Type("\r");
    ASSERT_TRUE(caller.WaitFor("Your choice: ")) << caller.Screen();
    Leave(caller);
  }
  ASSERT_TRUE(bbs.WaitForLog("visit of Dora ended (door exit 0)")) << bbs.Log();
  std::ifstream wall(std::filesystem::path(bbs.Dir()) / "natter/CONVERS.TXT", std::ios::binary);
  std::ostringstream bytes;
  bytes << wall.rdbuf();
  EXPECT_NE(bytes.str().find("Caf\x82 au lait"), std::string::npos);
  TelnetCaller again(bbs.Port());
  EnterDoor(again, "Dora\r");
  EXPECT_NE(again.Screen().find("Café au lait"), std::string::npos) << again.Screen();
  again.Type("q");
  ASSERT_TRUE(again.WaitFor("Your choice: ")) << again.Screen();
  Leave(again);
  EXPECT_EQ(bbs.WaitForExit(), 0) << bbs.Log();
}

// Without options each caller's terminal is asked: a UTF-8 terminal and a
// CP437 one both show the banner's blocks as blocks, and "Zoë", typed as
// UTF-8 by one and as CP437 by the other, is one name on the wall, shown
// right to both.
TEST(DemoBbs, AUtf8AndACp437TerminalBothRenderRightWithoutOptions) {
  BbsProcess bbs({"--nodes", "2", "--max-connections", "2"});
  TelnetCaller utf8(bbs.Port(), bbstest::Terminal::kUtf8);
  TelnetCaller cp437(bbs.Port(), bbstest::Terminal::kCp437);
  EnterDoor(utf8, "Zo\xC3\xAB\r");
  EnterDoor(cp437, "Zo\x89\r");
  ASSERT_TRUE(bbs.WaitForLog("terminal speaks UTF-8")) << bbs.Log();
  ASSERT_TRUE(bbs.WaitForLog("terminal speaks CP437")) << bbs.Log();
  for (TelnetCaller* caller : {&utf8, &cp437}) {
    const e2e::ScreenGrid screen = caller->Grid();
    EXPECT_EQ(screen.Row(1), "                      ░▒▓█ Natterboard █▓▒░") << screen.Dump();
  }
  Post(utf8, "1", "from a UTF-8 terminal", "▐");
  Post(cp437, "2", "from a CP437 terminal");
  std::ifstream wall(std::filesystem::path(bbs.Dir()) / "natter/CONVERS.TXT", std::ios::binary);
  std::ostringstream bytes;
  bytes << wall.rdbuf();
  EXPECT_NE(bytes.str().find("Zo\x89 `%says"), std::string::npos);
  EXPECT_NE(bytes.str().find("Zo\x89 `%adds"), std::string::npos);
  for (TelnetCaller* caller : {&utf8, &cp437}) {
    caller->Type("w");
    ASSERT_TRUE(caller->WaitFor("Enter Your Choice: ")) << caller->Screen();
    const e2e::ScreenGrid screen = caller->Grid();
    EXPECT_NE(screen.FindRow("Zoë says"), 0) << screen.Dump();
    EXPECT_NE(screen.FindRow("Zoë adds"), 0) << screen.Dump();
    caller->Type("q");
    ASSERT_TRUE(caller->WaitFor("Your choice: ")) << caller->Screen();
    Leave(*caller);
  }
  EXPECT_EQ(bbs.WaitForExit(), 0) << bbs.Log();
}

}  // namespace
