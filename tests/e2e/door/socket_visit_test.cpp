// SPDX-License-Identifier: MIT
// Socket doors: the built door on a caller's TCP connection that it inherits
// from the "BBS" (this test), named by DOOR32.SYS, with telnet spoken on it
// and standard input and output on /dev/null; the drop file named on the
// command line; a UTF-8 caller.
#include <gtest/gtest.h>

#include "tests/e2e/caller_terminal.h"
#include "tests/e2e/node_dir.h"
#include "tests/e2e/socket_caller.h"
#include "tests/e2e/wall_screen.h"

namespace e2e {
namespace {

const std::string kIac = "\xFF";

// The link file that format (E) writes, with the drop file at `location`.
std::vector<std::string> Door32Link(const std::string& location) {
  return {location, "07 01 25", "01 01 01", "09 01 06", "10 01 01 1", "03 01 07",
          "N81",    "0",        "3",        "1",        "1",          "0"};
}

// DOOR32.SYS as Talisman writes it: LF line ends, none after the last line.
std::string Door32(int commType, int handle) {
  return std::to_string(commType) + "\n" + std::to_string(handle) +
         "\n38400\nFernhollow BBS\n7\nAnn Lee\nAnn Lee\n100\n45\n1\n1";
}

// A wall whose newest entry holds an FFh byte (a no-break space in CP437).
std::string FfWall() {
  return std::string(14 * 80, '\0') + Record("`%Bo Nix `0says") +
         Record(
             "`0Pay \xFF"
             "5 now");
}

// Node 0's files, serving the socket caller of `caller`.
void MakeSocketNode(const NodeDir& node, const SocketCaller& caller) {
  node.WriteLinkFile(0, Door32Link("DOOR32.SYS"));
  node.WriteMainConfig(0, "");
  node.Write("door32.sys", Door32(2, caller.DoorHandle()));
}

void WaitForPrompt(SocketCaller& caller) {
  ASSERT_TRUE(caller.WaitForText(PromptRow("45:30"), kStep))
      << caller.Screen().Dump() << "\nstderr: " << caller.Errors();
}

// Chooses `key` and waits until the line editor shows its cursor block.
void Choose(SocketCaller& caller, char key, Charset charset = Charset::Cp437) {
  caller.Send(std::string(1, key));
  const char* block = charset == Charset::Utf8 ? "\xE2\x96\x90\x08" : "\xDE\x08";
  ASSERT_TRUE(caller.WaitForData(block, kStep)) << caller.Screen().Dump();
}

TEST(E2eSocketVisit, AWholeVisitOnTheCallersSocketThroughTelnet) {
  NodeDir node;
  SocketCaller caller;
  MakeSocketNode(node, caller);
  node.Write("CONVERS.TXT", FfWall());
  caller.Start(node.path(), {NatterProgram(), "N0"});
  WaitForPrompt(caller);
  // The wall's FFh went out doubled, and the caller's screen shows it.
  EXPECT_NE(caller.Wire().find("Pay \xFF\xFF"
                               "5"),
            std::string::npos);
  EXPECT_NE(caller.Data().find("Pay \xFF"
                               "5"),
            std::string::npos);
  EXPECT_EQ(caller.Screen().Row(18), "Pay \u00A05 now") << caller.Screen().Dump();
  for (const char* never : {"Fernhollow", "^T = Chat", "\x1b[?1h"}) {
    EXPECT_EQ(caller.Data().find(never), std::string::npos) << never;
  }

  // Negotiation mid-visit, split across sends, is no key.
  caller.Send("\xFF\xFB\x1F\xFF\xFA\x1F");
  caller.Send(std::string("\x00\x50\x00\x18", 4));
  caller.Send("\xFF\xF0\xFF\xFD");
  caller.Send("\x03");
  // Waiting on the socket sleeps: a spinning wait would take about 50 ticks.
  const long idle = CpuTicksOver(caller.pid(), 0.5);
  EXPECT_TRUE(idle >= 0 && idle <= 5) << idle << " ticks at the action prompt";
  Choose(caller, '1');
  // An entry holding FFh, typed as IAC IAC; a window-size report mid-line.
  caller.Send("A " + kIac + kIac + " sign");
  caller.Send("\xFF\xFA\x1F" + std::string("\x00\x50\x00\x19", 4) + "\xFF\xF0");
  ASSERT_TRUE(caller.WaitForText("->A \u00A0 sign▐", kStep)) << caller.Screen().Dump();
  // Enter as telnet clients send it: CR NUL.
  caller.Send(std::string("\r\0", 2));
  const ExitStatus status = caller.WaitForExit(kStep);
  EXPECT_TRUE(status.IsExit(0)) << status.Describe() << "\nstderr: " << caller.Errors();
  const std::string wall = node.Read("CONVERS.TXT");
  EXPECT_EQ(RecordOf(wall, 15), Record(Heading("Ann Lee", '1')));
  EXPECT_EQ(RecordOf(wall, 16), Record(EntryText("A \xFF sign")));
  EXPECT_EQ(caller.Errors(), "");
  // The door closed its descriptor only: the BBS still has the caller.
  EXPECT_TRUE(caller.BbsStillReaches("back at the BBS", kStep));
}

struct HangUpCase {
  const char* when;
  bool reset;
  void (*before)(SocketCaller&);
};

TEST(E2eSocketVisit, HangingUpAtEachStageEndsTheVisitWritingNothing) {
  const HangUpCase cases[] = {
      {"during the wall output", false,
       [](SocketCaller& c) { ASSERT_TRUE(c.WaitForData("\x1b[2J", kStep)); }},
      {"at the action prompt", false, [](SocketCaller& c) { WaitForPrompt(c); }},
      {"at the action prompt, a reset", true, [](SocketCaller& c) { WaitForPrompt(c); }},
      {"while typing", false,
       [](SocketCaller& c) {
         WaitForPrompt(c);
         Choose(c, '2');
         c.Send("half a li");
         ASSERT_TRUE(c.WaitForText("->half a li▐", kStep));
       }},
      {"while typing, a reset", true,
       [](SocketCaller& c) {
         WaitForPrompt(c);
         Choose(c, '2');
         c.Send("half");
         ASSERT_TRUE(c.WaitForText("->half▐", kStep));
       }},
  };
  for (const HangUpCase& c : cases) {
    SCOPED_TRACE(c.when);
    NodeDir node;
    SocketCaller caller;
    MakeSocketNode(node, caller);
    node.Write("CONVERS.TXT", FfWall());
    caller.Start(node.path(), {NatterProgram(), "N0"});
    c.before(caller);
    caller.HangUp(c.reset);
    const ExitStatus status = caller.WaitForExit(3);
    EXPECT_TRUE(status.IsExit(0)) << status.Describe() << "\nstderr: " << caller.Errors();
    EXPECT_EQ(node.Read("CONVERS.TXT"), FfWall());
  }
}

TEST(E2eSocketVisit, AUtf8CallerReadsTheBlocksAndTypesAccentedLetters) {
  NodeDir node;
  SocketCaller caller(Charset::Utf8);
  MakeSocketNode(node, caller);
  caller.Start(node.path(), {NatterProgram(), "--utf8", "N0"});
  WaitForPrompt(caller);
  EXPECT_EQ(caller.Screen().Row(1), BannerRow());
  EXPECT_NE(caller.Data().find("\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x96\x88"),
            std::string::npos);
  Choose(caller, '5', Charset::Utf8);
  // é and ü, the second split across two sends; a euro sign has no CP437 form.
  caller.Send("caf\xC3\xA9 \xC3");
  caller.Send("\xBC\xE2\x82\xAC!");
  ASSERT_TRUE(caller.WaitForText("->café ü!▐", kStep)) << caller.Screen().Dump();
  caller.Send("\r\n");
  EXPECT_TRUE(caller.WaitForExit(kStep).IsExit(0)) << caller.Errors();
  EXPECT_EQ(RecordOf(node.Read("CONVERS.TXT"), 16), Record(EntryText("caf\x82 \x81!")));
}

// A post that fails on a socket door, whose local screen reaches no
// terminal (standard output is /dev/null): the stop goes to standard error.
TEST(E2eSocketVisit, AFailedPostIsToldOnStandardError) {
  NodeDir node;
  SocketCaller caller;
  MakeSocketNode(node, caller);
  caller.Start(node.path(), {NatterProgram(), "N0"});
  WaitForPrompt(caller);
  Choose(caller, '1');
  caller.Send("never kept");
  ASSERT_TRUE(caller.WaitForText("->never kept▐", kStep));
  // The wall goes away while the line is typed: a link that leads nowhere,
  // through which the door creates nothing.
  node.Remove("CONVERS.TXT");
  node.Link("CONVERS.TXT", node.Path("GONE/WALL"));
  caller.Send("\r");
  const ExitStatus status = caller.WaitForExit(kStep);
  EXPECT_TRUE(status.IsExit(1)) << status.Describe();
  EXPECT_EQ(caller.Errors(), "File not found\nFile: CONVERS.TXT in " + node.path() + "\n");
  EXPECT_FALSE(node.Exists("GONE/WALL"));
}

// Without --utf8, a caller whose terminal sends UTF-8 (the BBS converts what
// the door sends, not the keys) has the letters typed kept as CP437.
TEST(E2eSocketVisit, AUtf8CallersKeysWithoutTheOptionAreKeptAsCp437) {
  NodeDir node;
  SocketCaller caller;
  MakeSocketNode(node, caller);
  caller.Start(node.path(), {NatterProgram(), "N0"});
  WaitForPrompt(caller);
  Choose(caller, '4');
  caller.Send("na\xC3\xAFve? \xF0\x9F\x98\x80");
  ASSERT_TRUE(caller.WaitForData("na\x8Bve? ?\xDE\x08", kStep)) << caller.Screen().Dump();
  caller.Send("\r");
  EXPECT_TRUE(caller.WaitForExit(kStep).IsExit(0)) << caller.Errors();
  EXPECT_EQ(RecordOf(node.Read("CONVERS.TXT"), 16), Record(EntryText("na\x8Bve? ?")));
}

TEST(E2eSocketVisit, OneSetOfFilesServesEveryNodeThroughTheDropFileOption) {
  // Only node 0's files, a DOOR.SYS link file; node 7's DOOR32.SYS is named
  // on the command line under a path full of Ns, after the node.
  NodeDir node;
  SocketCaller caller;
  node.WriteLinkFile(0, LinkLines(DropFormat::DoorSys, "", false));
  node.WriteMainConfig(0, "");
  node.Write("nodes/node7/DOOR32.SYS", Door32(2, caller.DoorHandle()));
  caller.Start(node.path(),
               {NatterProgram(), "N7", "--dropfile", node.Path("nodes/node7/DOOR32.SYS")});
  WaitForPrompt(caller);
  Choose(caller, '8');
  caller.Send("hi all");
  ASSERT_TRUE(caller.WaitForText("->hi all▐", kStep));
  caller.Send("\r");
  EXPECT_TRUE(caller.WaitForExit(kStep).IsExit(0)) << caller.Errors();
  EXPECT_EQ(RecordOf(node.Read("CONVERS.TXT"), 16), Record(EntryText("hi all")));
  EXPECT_FALSE(node.Exists("SETUP.7"));
}

TEST(E2eSocketVisit, AHandleOfMinusOneFallsBackToStandardIo) {
  // ENiGMA's DOOR32.SYS: telnet, -1, the caller on standard I/O.
  NodeDir node;
  node.WriteLinkFile(0, Door32Link("DOOR32.SYS"));
  node.WriteMainConfig(0, "");
  node.Write("DOOR32.SYS", Door32(2, -1));
  CallerTerminal caller;
  caller.Start(node.path(), {NatterProgram(), "-D", node.Path("DOOR32.SYS"), "N0"});
  ASSERT_TRUE(caller.WaitForText(PromptRow("45:30"), kStep)) << caller.Screen().Dump();
  caller.Send("Q");
  EXPECT_TRUE(caller.WaitForExit(kStep).IsExit(0)) << caller.Errors();
}

TEST(E2eSocketVisit, HelpAndVersionAnswerAndEnd) {
  int status = -1;
  EXPECT_NE(RunCommand({NatterProgram(), "--help"}, &status).find("--dropfile PATH"),
            std::string::npos);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(RunCommand({NatterProgram(), "--version", "N1"}, &status).rfind("NATTER ", 0), 0u);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace e2e
