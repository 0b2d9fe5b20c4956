// SPDX-License-Identifier: MIT
// Remote visits through the BBS's connection on standard I/O: the built door
// on the slave side of a pseudo-terminal, the caller's terminal emulator on
// the master side, real node files on disk.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/caller_terminal.h"
#include "tests/e2e/node_dir.h"
#include "tests/e2e/wall_screen.h"

namespace e2e {
namespace {

// Runs the door for a caller on standard I/O and checks what it leaves behind: the bytes and the
// screen the caller got, the messages on standard error, and the wall file. A full visit goes in a
// fixed order: make the node, start the door, wait for the action prompt, choose a verb, wait for
// the line editor, type, wait for the exit. The wall is read after the door has ended. The fixture
// holds one node and one caller; tests that need another setup or several visits make their own.
const std::string kFossilMessage = " SYSOP: Fossil was not initialized correctly.";

// Port 1 makes this a remote visit; the local test further down sets it to 0. The 45 minutes
// appear at the prompt as 45:30.
CallerDetails RemoteCaller() {
  CallerDetails caller;
  caller.firstName = "Ann";
  caller.lastName = "Lee";
  caller.port = 1;
  caller.minutes = 45;
  return caller;
}

// A wall whose newest entry has colour codes and a CP437 letter (82h, é).
std::string ColourWall() {
  // Fourteen records of 80 zero bytes, then a heading and a text as records 15 and 16: the full
  // wall of 1280 bytes.
  return std::string(14 * 80, '\0') + Record("`%Bo Nix `0winks") + Record("`0Caf\x82 `@hot`9!");
}

void WaitForPrompt(CallerTerminal& caller, std::string_view time) {
  // An ASSERT returns from this helper alone; the calling test runs on with the failure recorded.
  ASSERT_TRUE(caller.WaitForText(PromptRow(time), kStep))
      << caller.Screen().Dump() << "\nstderr: " << caller.Errors();
}

// Chooses `key` and waits until the line editor takes keys.
void Choose(CallerTerminal& caller, char key) {
  caller.Send(std::string(1, key));
  // The editor draws its cursor as DEh, the block ▐ on the screen, and steps back over it with
  // 08h, so this pair shows that it is waiting for keys.
  ASSERT_TRUE(caller.WaitForBytes("\xDE\x08", kStep)) << caller.Screen().Dump();
}

void ExpectEnd(CallerTerminal& caller) {
  const ExitStatus status = caller.WaitForExit(kStep);
  EXPECT_TRUE(status.IsExit(0)) << status.Describe() << "\nstderr: " << caller.Errors();
}

class E2eCallerVisit : public ::testing::Test {
 protected:
  // The last argument decides what the door says when standard I/O is closed: with true the FOSSIL
  // message, with false the one about COM1.
  void SetUp() override { node_.MakeNode(DropFormat::DoorSys, RemoteCaller(), true); }
  void Start(Streams streams = Streams::Terminal) {
    caller_.Start(node_.path(), {NatterProgram(), "N0"}, streams);
  }

  NodeDir node_;
  CallerTerminal caller_;
};

TEST_F(E2eCallerVisit, WholeVisitOnTheCallersScreen) {
  Start();
  WaitForPrompt(caller_, "45:30");
  ExpectWallScreen(caller_.Screen(), 1, std::vector<std::string>(16), "45:30");
  EXPECT_FALSE(caller_.ModesAsAtStart()) << "the connection is raw for the visit";

  // Cleared in light grey on black, then the banner; no byte of the sysop's
  // status line and no keypad switch of the sysop's keyboard.
  const std::string& bytes = caller_.Received();
  const std::string start = "\x1b[0;37;40m\x1b[2J\x1b[1;1H" + std::string(22, ' ') +
                            "\x1b[0;34;40m\xB0\xB1\xB2\xDB \x1b[1;37;40mNatterboard "
                            "\x1b[0;34;40m\xDB\xB2\xB1\xB0\r\n\r\n";
  // Compared from the very first byte, so anything sent ahead of the clearing sequence fails here.
  EXPECT_EQ(bytes.substr(0, start.size()), start);
  // The first three are parts of the status line, B3h being its upright bar in CP437; the last two
  // switch the cursor keys and the keypad to application mode.
  for (const char* never : {"Fernhollow", "^T = Chat", "\xB3", "\x1b[?1h", "\x1b="}) {
    EXPECT_EQ(bytes.find(never), std::string::npos) << never;
  }

  Choose(caller_, '1');
  // The input bar: 74 spaces in bright white on red, then 74 backspaces that bring the cursor to
  // its start again.
  EXPECT_NE(bytes.find("\x1b[1;37;41m" + std::string(74, ' ') + std::string(74, '\b')),
            std::string::npos);
  caller_.Send("Hi from afar");
  // The block behind the text shows that the editor has echoed the whole line before the screen is
  // compared and Enter is sent.
  ASSERT_TRUE(caller_.WaitForText("->Hi from afar▐", kStep)) << caller_.Screen().Dump();
  const ScreenGrid shown = caller_.Screen();
  EXPECT_EQ(shown.Row(22), PromptRow("45:30") + " 1");
  EXPECT_EQ(shown.Row(23), kAskRow);
  ExpectInputBar(shown, 24, "Hi from afar");

  caller_.Send("\r");
  ExpectEnd(caller_);
  const std::string wall = node_.Read("CONVERS.TXT");
  ASSERT_EQ(wall.size(), 1280u);
  // Records count from 1 and an entry takes two, heading before text, so the newest entry is 15
  // and 16 of the 16.
  EXPECT_EQ(RecordOf(wall, 15), Record(Heading("Ann Lee", '1')));
  EXPECT_EQ(RecordOf(wall, 16), Record(EntryText("Hi from afar")));
  EXPECT_TRUE(caller_.ModesAsAtStart()) << "the BBS's terminal modes are put back";
}

// A caller whose terminal sends UTF-8 to a door that speaks CP437 (a BBS that
// converts the door's output for the caller but passes the keys as typed):
// the letters typed reach the wall as their CP437 bytes, one that CP437 lacks
// as '?'; a CP437 caller's pasted art stays as it is. One setting serves both.
TEST_F(E2eCallerVisit, Utf8KeysAndCp437ArtReachTheWallAsCp437) {
  struct Case {
    const char* what;
    std::string typed;
    std::string stored;
  };
  const Case cases[] = {
      {"UTF-8 keys", "Caf\xC3\xA9 \xE2\x82\xAC" "5", "Caf\x82 ?5"},
      {"CP437 art", "\xB0\xB1\xB2\xDB hi \xDB\xB2\xB1\xB0", "\xB0\xB1\xB2\xDB hi \xDB\xB2\xB1\xB0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NodeDir node;
    node.MakeNode(DropFormat::DoorSys, RemoteCaller(), true);
    CallerTerminal caller;
    caller.Start(node.path(), {NatterProgram(), "N0"});
    WaitForPrompt(caller, "45:30");
    Choose(caller, '2');
    caller.Send(c.typed);
    ASSERT_TRUE(caller.WaitForBytes(c.stored + "\xDE\x08", kStep)) << caller.Screen().Dump();
    caller.Send("\r");
    ExpectEnd(caller);
    EXPECT_EQ(RecordOf(node.Read("CONVERS.TXT"), 16), Record(EntryText(c.stored)));
  }
}

TEST_F(E2eCallerVisit, AColourCodedEntryArrivesAsItsSequences) {
  node_.Write("CONVERS.TXT", ColourWall());
  Start();
  WaitForPrompt(caller_, "45:30");
  const std::string& bytes = caller_.Received();
  // Records never written arrive as their zero bytes; 78 bytes of each.
  EXPECT_NE(bytes.find(std::string(78, '\0') + "\r\n"), std::string::npos);
  // The padding is counted from the stored text with its colour codes: `%Bo Nix `0winks is 16
  // bytes, so 62 spaces follow the 12 visible letters and the row is 74 columns wide, not 78.
  const std::string heading =
      "\x1b[1;37;40mBo Nix \x1b[1;32;40mwinks" + std::string(78 - 16, ' ') + "\r\n";
  // Counted the same way: 15 stored bytes, 6 of them colour codes, leave 63 spaces after 9 visible
  // characters.
  const std::string text =
      "\x1b[1;32;40mCaf\x82 \x1b[1;31;40mhot\x1b[1;34;40m!" + std::string(78 - 15, ' ') + "\r\n";
  EXPECT_NE(bytes.find(heading + text), std::string::npos);

  const ScreenGrid shown = caller_.Screen();
  // Record n is shown on row n + 2, so records 15 and 16 are on rows 17 and 18.
  EXPECT_EQ(shown.Row(17), "Bo Nix winks");
  EXPECT_EQ(shown.Row(18), "Café hot!");
  // Columns count from 1, and each one checked is the first after a colour code: winks starts at
  // 8, hot at 6 and the exclamation mark at 9.
  EXPECT_EQ(shown.At(17, 1).fg, colour::kWhite);
  EXPECT_EQ(shown.At(17, 8).fg, colour::kLightGreen);
  EXPECT_EQ(shown.At(18, 6).fg, colour::kLightRed);
  EXPECT_EQ(shown.At(18, 9).fg, colour::kLightBlue);

  // The capital letter quits as well; the local visits send a small q.
  caller_.Send("Q");
  ExpectEnd(caller_);
  EXPECT_EQ(node_.Read("CONVERS.TXT"), ColourWall());
}

struct HangUpCase {
  const char* when;
  // A plain function pointer, so the lambdas in the table can capture nothing and get the caller
  // as their argument.
  void (*before)(CallerTerminal&);
};

TEST_F(E2eCallerVisit, HangingUpEndsTheVisitPromptlyWritingNothing) {
  // Each case reaches its moment, then the caller's side is closed.
  const HangUpCase cases[] = {
      {"during the wall output",
       [](CallerTerminal& c) { ASSERT_TRUE(c.WaitForBytes("\x1b[2J", kStep)); }},
      {"at the action prompt", [](CallerTerminal& c) { WaitForPrompt(c, "45:30"); }},
      {"while typing",
       [](CallerTerminal& c) {
         WaitForPrompt(c, "45:30");
         Choose(c, '2');
         c.Send("half a li");
         ASSERT_TRUE(c.WaitForText("->half a li▐", kStep));
       }},
  };
  for (const HangUpCase& c : cases) {
    SCOPED_TRACE(c.when);
    // A new node for each case, so that a wall changed by one case cannot affect the next.
    NodeDir node;
    node.MakeNode(DropFormat::DoorSys, RemoteCaller(), true);
    node.Write("CONVERS.TXT", ColourWall());
    CallerTerminal caller;
    caller.Start(node.path(), {NatterProgram(), "N0"});
    c.before(caller);
    caller.HangUp();
    const ExitStatus status = caller.WaitForExit(kStep);
    EXPECT_TRUE(status.IsExit(0)) << status.Describe() << "\nstderr: " << caller.Errors();
    EXPECT_EQ(node.Read("CONVERS.TXT"), ColourWall());
  }
}

TEST_F(E2eCallerVisit, NoConnectionOnStandardIoStopsWithTheFossilMessage) {
  const auto before = node_.Snapshot();
  Start(Streams::Closed);
  // The door exits with 0 here as after a full visit; only the message tells the two apart.
  ExpectEnd(caller_);
  EXPECT_EQ(caller_.Errors(), kFossilMessage + "\n");
  EXPECT_EQ(caller_.Received(), "");
  EXPECT_EQ(node_.Snapshot(), before) << "nothing written, no wall file created";
}

TEST(E2eCallerVisitDefaultFlag, NoDeviceAndNoConnectionSaysSoAndEndsAtOnce) {
  NodeDir node;
  // Only the last argument differs from the fixture's node, and with it the message expected
  // below.
  node.MakeNode(DropFormat::DoorSys, RemoteCaller(), false);
  CallerTerminal caller;
  caller.Start(node.path(), {NatterProgram(), "N0"}, Streams::Closed);
  EXPECT_TRUE(caller.WaitForExit(kStep).IsExit(0));
  EXPECT_EQ(caller.Errors(),
            "COM1: no device linked here, and standard input or output is closed\n");
  EXPECT_EQ(caller.Received(), "");
}

TEST_F(E2eCallerVisit, AStageMessageGoesToTheLogNotToTheCaller) {
  // The link file stays and still names the drop file, so the door gets as far as looking for it.
  node_.Remove("door.sys");
  Start();
  // The status is not looked at; the wait makes sure that the door has finished before its output
  // is compared.
  caller_.WaitForExit(kStep);
  EXPECT_EQ(caller_.Errors(), "Where's DOOR.SYS Door file?\n");
  EXPECT_EQ(caller_.Received(), "") << "the caller's connection is not open yet";
}

// A spinning wait would take about 50 ticks in half a second; a sleeping one
// next to none.
constexpr long kIdleTicks = 5;

TEST_F(E2eCallerVisit, AWaitingDoorCostsNoProcessorTime) {
  Start();
  WaitForPrompt(caller_, "45:30");
  const long atPrompt = CpuTicksOver(caller_.pid(), 0.5);
  // The lower bound matters too: a negative count would otherwise pass as an idle door.
  EXPECT_TRUE(atPrompt >= 0 && atPrompt <= kIdleTicks) << atPrompt << " at the action prompt";
  // The editor has a wait of its own, so it is measured apart from the prompt.
  Choose(caller_, '1');
  const long inEditor = CpuTicksOver(caller_.pid(), 0.5);
  EXPECT_TRUE(inEditor >= 0 && inEditor <= kIdleTicks) << inEditor << " in the line editor";
  caller_.HangUp();
  ExpectEnd(caller_);
}

TEST_F(E2eCallerVisit, EveryDefaultAnswerWorksOnStandardIo) {
  // FOSSIL line 0, as the setup utility suggests, and no COM1 link here.
  NodeDir node;
  node.MakeNode(DropFormat::DoorSys, RemoteCaller(), false);
  CallerTerminal caller;
  caller.Start(node.path(), {NatterProgram(), "N0"});
  WaitForPrompt(caller, "45:30");
  Choose(caller, '3');
  caller.Send("line mode\n");  // as nc sends a line
  EXPECT_TRUE(caller.WaitForExit(kStep).IsExit(0)) << "stderr: " << caller.Errors();
  EXPECT_EQ(RecordOf(node.Read("CONVERS.TXT"), 16), Record(EntryText("line mode")));
  const std::string log = node.Read("NATTER.LOG");
  // Only the end of the line is compared; the count below shows that the visit logged one line and
  // no more.
  EXPECT_TRUE(log.ends_with(" node 0 \"Ann Lee\" entry replies\n")) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

TEST(E2eLocalVisitWithoutTerminal, StopsAtOnceWithOneLine) {
  NodeDir node;
  CallerDetails local = RemoteCaller();
  local.port = 0;
  node.MakeNode(DropFormat::DoorSys, local, false);
  CallerTerminal output;
  output.Start(node.path(), {NatterProgram(), "N0"}, Streams::NullInput);
  const ExitStatus status = output.WaitForExit(kStep);
  // Status 1, where a remote visit without a connection ends with 0.
  EXPECT_TRUE(status.IsExit(1)) << status.Describe();
  EXPECT_EQ(output.Errors(), "no sysop terminal for a local visit\n");
  EXPECT_EQ(output.Received(), "") << "no screen drawn";
  EXPECT_FALSE(node.Exists("CONVERS.TXT"));
}

struct FormatCase {
  DropFormat format;
  const char* time;  // CHAIN.TXT maps no minutes: 15 are shown
};

TEST_F(E2eCallerVisit, EachDropFileFormatAsLinuxBbsPackagesWriteIt) {
  const FormatCase cases[] = {{DropFormat::CallInfo, "45:30"},
                              {DropFormat::Chain, "15:30"},
                              {DropFormat::DorInfo, "45:30"},
                              {DropFormat::DoorSys, "45:30"}};
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(DropFileName(c.format));
    NodeDir node;
    node.MakeNode(c.format, RemoteCaller(), true);
    CallerTerminal caller;
    caller.Start(node.path(), {NatterProgram(), "N0"});
    ASSERT_TRUE(caller.WaitForText(PromptRow(c.time), kStep))
        << caller.Screen().Dump() << "\nstderr: " << caller.Errors();
    caller.Send("7");
    ASSERT_TRUE(caller.WaitForBytes("\xDE\x08", kStep));
    caller.Send("hello");
    ASSERT_TRUE(caller.WaitForText("->hello▐", kStep));  // Enter alone, as typed
    caller.Send("\r");
    EXPECT_TRUE(caller.WaitForExit(kStep).IsExit(0));
    const std::string wall = node.Read("CONVERS.TXT");
    // The same heading is expected from all four formats, so each must yield the caller's first
    // and last name.
    EXPECT_EQ(RecordOf(wall, 15), Record(Heading("Ann Lee", '7')));
    EXPECT_EQ(RecordOf(wall, 16), Record(EntryText("hello")));
  }
}

}  // namespace
}  // namespace e2e
