// SPDX-License-Identifier: MIT
// NATTER.EXE under Wine as a Windows BBS runs a socket door: DOOR32.SYS names
// the caller's socket, inherited by the door; the caller on loopback sees the
// same visit as a caller of the Linux door, and the wall holds the same bytes.
#include "tests/e2e/windows/caller/wine_visit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/node_dir.h"
#include "tests/e2e/wall_screen.h"

namespace e2e {
namespace {

// Wine starts two programs for each visit; a step may take longer than on
// Linux when the machine is busy.
constexpr double kWineStep = 30;

// The link file of a DOOR32.SYS node: the alias, the comm type as the port,
// minutes, emulation and speed; no FOSSIL, the socket is the line.
std::vector<std::string> Door32Link(const std::string& dropFile) {
  return {dropFile, "07 01 25", "01 01 01", "09 01 06", "10 01 01 1", "03 01 07",
          "N81",    "0",        "3",        "1",        "1",          "0"};
}

// Node `node` in `dir`, its drop file in a directory of its own as the BBS
// keeps one per node, the wall in `dir` for every node.
std::string MakeSocketNode(const NodeDir& dir, int node) {
  const std::string nodeDirectory = "NODE" + std::to_string(node);
  dir.MakeDirectory(nodeDirectory);
  const std::string dropFile = nodeDirectory + "\\DOOR32.SYS";
  dir.WriteLinkFile(node, Door32Link(dropFile));
  dir.WriteMainConfig(node, "");
  return dropFile;
}

void WaitForPrompt(WineVisit& visit) {
  ASSERT_TRUE(visit.WaitForText(PromptRow("45:30"), kWineStep))
      << visit.Screen().Dump() << "\nstderr: " << visit.Errors()
      << "\nconsole: " << visit.Console();
}

// Chooses `key` and waits until the line editor takes keys.
void Choose(WineVisit& visit, char key) {
  visit.Send(std::string(1, key));
  ASSERT_TRUE(visit.WaitForBytes("\xDE\x08", kWineStep)) << visit.Screen().Dump();
}

void ExpectDoorEnded(WineVisit& visit) {
  const ExitStatus status = visit.WaitForExit(kWineStep);
  EXPECT_TRUE(status.IsExit(0)) << status.Describe() << "\nstderr: " << visit.Errors();
}

TEST(WineSocketDoor, AWholeVisitByteForByteAsOnLinux) {
  NodeDir dir;
  const std::string dropFile = MakeSocketNode(dir, 1);
  WineVisit visit;
  ASSERT_TRUE(visit.Call(dir.path(), dropFile, "N1", kWineStep)) << visit.Errors();
  WaitForPrompt(visit);
  ExpectWallScreen(visit.Screen(), 1, std::vector<std::string>(16), "45:30");

  // The same first bytes as the Linux door sends, and nothing of the
  // sysop's status line.
  const std::string& bytes = visit.Received();
  const std::string start = "\x1b[0;37;40m\x1b[2J\x1b[1;1H" + std::string(22, ' ') +
                            "\x1b[0;34;40m\xB0\xB1\xB2\xDB \x1b[1;37;40mNatterboard "
                            "\x1b[0;34;40m\xDB\xB2\xB1\xB0\r\n\r\n";
  EXPECT_EQ(bytes.substr(0, start.size()), start);
  for (const char* never : {"Fernhollow", "^T = Chat", "\xB3"}) {
    EXPECT_EQ(bytes.find(never), std::string::npos) << never;
  }

  Choose(visit, '1');
  // A CP437 letter typed by the caller, and telnet's Enter (CR NUL).
  visit.Send("Hi from Caf\x82");
  ASSERT_TRUE(visit.WaitForText("->Hi from Café▐", kWineStep)) << visit.Screen().Dump();
  ExpectInputBar(visit.Screen(), 24, "Hi from Café");
  visit.Send(std::string("\r\0", 2));
  ExpectDoorEnded(visit);

  const std::string wall = dir.Read("CONVERS.TXT");
  ASSERT_EQ(wall.size(), 1280u);
  EXPECT_EQ(wall.substr(0, 14 * 80), std::string(14 * 80, '\0'));
  EXPECT_EQ(RecordOf(wall, 15), Record(Heading("Ann Lee", '1')));
  EXPECT_EQ(RecordOf(wall, 16), Record(EntryText("Hi from Caf\x82")));
  // The door closed its handle and never shut the connection down: the BBS
  // still has its caller.
  EXPECT_TRUE(visit.WaitForBytes("Back at the BBS.", kWineStep));
}

TEST(WineSocketDoor, AnFFhOnTheWallGoesOutDoubledAndIsShownOnce) {
  NodeDir dir;
  const std::string dropFile = MakeSocketNode(dir, 1);
  dir.Write("CONVERS.TXT",
            std::string(14 * 80, '\0') + Record("Bo Nix says") + Record("`0one \xFF byte"));
  WineVisit visit;
  ASSERT_TRUE(visit.Call(dir.path(), dropFile, "N1", kWineStep)) << visit.Errors();
  WaitForPrompt(visit);
  EXPECT_NE(visit.Received().find("one \xFF\xFF byte"), std::string::npos);
  visit.Send("Q");
  ExpectDoorEnded(visit);
}

// A spinning wait would take about 50 ticks in half a second; a sleeping one
// next to none (Wine's own threads included).
constexpr long kIdleTicks = 5;

TEST(WineSocketDoor, AWaitingDoorCostsNoProcessorTime) {
  NodeDir dir;
  const std::string dropFile = MakeSocketNode(dir, 1);
  WineVisit visit;
  ASSERT_TRUE(visit.Call(dir.path(), dropFile, "N1", kWineStep)) << visit.Errors();
  WaitForPrompt(visit);
  const pid_t door = visit.DoorPid();
  ASSERT_GT(door, 0);
  const long atPrompt = CpuTicksOver(door, 0.5);
  EXPECT_TRUE(atPrompt >= 0 && atPrompt <= kIdleTicks) << atPrompt << " at the action prompt";
  Choose(visit, '1');
  const long inEditor = CpuTicksOver(door, 0.5);
  EXPECT_TRUE(inEditor >= 0 && inEditor <= kIdleTicks) << inEditor << " in the line editor";
  visit.HangUp();
  ExpectDoorEnded(visit);
}

TEST(WineSocketDoor, HangingUpEndsTheVisitWritingNothing) {
  struct Case {
    const char* when;
    void (*before)(WineVisit&);
  };
  const Case cases[] = {
      {"at the action prompt", [](WineVisit& v) { WaitForPrompt(v); }},
      {"while typing",
       [](WineVisit& v) {
         WaitForPrompt(v);
         Choose(v, '2');
         v.Send("half a li");
         ASSERT_TRUE(v.WaitForText("->half a li▐", kWineStep));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    NodeDir dir;
    const std::string dropFile = MakeSocketNode(dir, 1);
    const std::string wall = std::string(14 * 80, '\0') + Record("Bo Nix winks") + Record("`0hi");
    dir.Write("CONVERS.TXT", wall);
    WineVisit visit;
    ASSERT_TRUE(visit.Call(dir.path(), dropFile, "N1", kWineStep)) << visit.Errors();
    c.before(visit);
    visit.HangUp();
    ExpectDoorEnded(visit);
    EXPECT_EQ(dir.Read("CONVERS.TXT"), wall);
  }
}

TEST(WineSocketDoor, TheSysopsCtrlCEndsTheVisitAsAStopDoes) {
  NodeDir dir;
  const std::string dropFile = MakeSocketNode(dir, 1);
  const std::string wall = std::string(14 * 80, '\0') + Record("Bo Nix winks") + Record("`0hi");
  dir.Write("CONVERS.TXT", wall);
  WineVisit visit;
  ASSERT_TRUE(visit.Call(dir.path(), dropFile, "N1", kWineStep)) << visit.Errors();
  WaitForPrompt(visit);
  Choose(visit, '1');
  visit.Send("never posted");
  ASSERT_TRUE(visit.WaitForText("->never posted▐", kWineStep));
  visit.TypeAtConsole("\x03");
  ExpectDoorEnded(visit);
  EXPECT_EQ(dir.Read("CONVERS.TXT"), wall);
  EXPECT_TRUE(visit.WaitForBytes("Back at the BBS.", kWineStep));
}

TEST(WineSocketDoor, ALocalVisitDrawsTheConsoleAndTakesTheSysopsKeys) {
  NodeDir dir;
  dir.CopyDemo();
  WineVisit visit;
  visit.StartDoor(dir.path(), "N0");
  ASSERT_TRUE(visit.WaitForConsoleText(PromptRow("60:30"), kWineStep))
      << visit.ConsoleScreen().Dump() << "\nstderr: " << visit.Errors();
  ExpectWallScreen(visit.ConsoleScreen(), 1, std::vector<std::string>(16), "60:30");
  // The status line on the last row.
  ASSERT_TRUE(visit.WaitForConsoleText("Demo Sysop", kWineStep)) << visit.ConsoleScreen().Dump();
  EXPECT_NE(visit.ConsoleScreen().Row(25).find("Demo Sysop"), std::string::npos)
      << visit.ConsoleScreen().Dump();

  visit.TypeAtConsole("1");
  ASSERT_TRUE(visit.WaitForConsoleText(std::string(kAskRow), kWineStep))
      << visit.ConsoleScreen().Dump();
  visit.TypeAtConsole("Typed at the console");
  ASSERT_TRUE(visit.WaitForConsoleText("->Typed at the console▐", kWineStep))
      << visit.ConsoleScreen().Dump();
  visit.TypeAtConsole("\r");
  ExpectDoorEnded(visit);
  const std::string wall = dir.Read("CONVERS.TXT");
  EXPECT_EQ(RecordOf(wall, 15), Record(Heading("Demo Sysop", '1')));
  EXPECT_EQ(RecordOf(wall, 16), Record(EntryText("Typed at the console")));
}

// NATTERSETUP.EXE at the console: its menu, an arrow key moving the marker,
// and Esc ending it with nothing written.
TEST(WineSocketDoor, TheSetupUtilityDrawsItsMenuAndEndsOnEsc) {
  NodeDir dir;
  WineVisit setup;
  setup.StartSetup(dir.path());
  ASSERT_TRUE(setup.WaitForConsoleText("Configuration Menu", kWineStep))
      << setup.ConsoleScreen().Dump() << "\nstderr: " << setup.Errors();
  ASSERT_TRUE(setup.WaitForConsoleText("$ (A) Setup SETUP.CFG main configuration", kWineStep))
      << setup.ConsoleScreen().Dump();
  setup.TypeAtConsole("\x1b[B");
  ASSERT_TRUE(setup.WaitForConsoleText("$ (B) Create LINKTO.BBS to recognize BBS", kWineStep))
      << setup.ConsoleScreen().Dump();
  // One Esc: Wine's console on a terminal gives a lone ESC, after its short
  // wait for the rest of a sequence, as a key without its character.
  setup.TypeAtConsole("\x1b");
  ExpectDoorEnded(setup);
  EXPECT_TRUE(dir.Snapshot().empty()) << "no file written";
}

TEST(WineSocketDoor, SeveralDoorsPostToOneWallAndNothingIsLost) {
  constexpr int kNodes = 8;  // eight entries fill the wall
  NodeDir dir;
  std::vector<std::unique_ptr<WineVisit>> visits;
  for (int node = 1; node <= kNodes; ++node) {
    const std::string dropFile = MakeSocketNode(dir, node);
    visits.push_back(std::make_unique<WineVisit>());
    ASSERT_TRUE(visits.back()->Call(dir.path(), dropFile, "N" + std::to_string(node), kWineStep))
        << visits.back()->Errors();
  }
  for (int node = 1; node <= kNodes; ++node) {
    WineVisit& visit = *visits[static_cast<std::size_t>(node - 1)];
    WaitForPrompt(visit);
    Choose(visit, '1');
    visit.Send("Line from node " + std::to_string(node));
  }
  // Every door holds its line; all press Enter at once, so the updates meet
  // at the wall's lock.
  for (auto& visit : visits) visit->Send("\r");
  for (auto& visit : visits) ExpectDoorEnded(*visit);

  const std::string wall = dir.Read("CONVERS.TXT");
  ASSERT_EQ(wall.size(), 1280u);
  std::vector<std::string> texts;
  for (int record = 16 - 2 * kNodes + 2; record <= 16; record += 2) {
    EXPECT_EQ(RecordOf(wall, record - 1), Record(Heading("Ann Lee", '1')));
    texts.push_back(RecordOf(wall, record));
  }
  for (int node = 1; node <= kNodes; ++node) {
    const std::string text = Record(EntryText("Line from node " + std::to_string(node)));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 1) << "node " << node;
  }
}

}  // namespace
}  // namespace e2e
