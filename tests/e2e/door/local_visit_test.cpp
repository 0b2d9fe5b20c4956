// SPDX-License-Identifier: MIT
// Local visits at the sysop's keyboard: the built door in tmux on a node
// directory on disk, read back from the terminal cell by cell.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "tests/e2e/golden_screen.h"
#include "tests/e2e/node_dir.h"
#include "tests/e2e/tmux_screen.h"
#include "tests/e2e/wall_screen.h"

namespace e2e {
namespace {

// Runs the door in tmux and checks the screen cell by cell, the terminal's modes and the files in
// the node directory. The fixture keeps one node directory for the whole test while Start replaces
// the terminal, so a test can make several visits to the same wall. Node files must be in place
// before Start, and the wall is read once ExpectEnd has seen the door exit. WaitForPrompt and
// Choose keep keys from being typed ahead of the screen that takes them.
class E2eLocalVisit : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> arguments) {
    // The list is taken by value, so putting the program in front leaves the caller's own copy as
    // it was.
    arguments.insert(arguments.begin(), NatterProgram());
    // The new screen is built before the old one is destroyed, so the earlier door must have ended
    // by now, or two doors would run on one node.
    screen_ = std::make_unique<TmuxScreen>(node_.path(), arguments);
  }
  // Waits for the action prompt; the screen it showed goes to `shown`.
  void WaitForPrompt(std::string_view time, ScreenGrid* shown) {
    // A failure dumps the screen through this pointer, so it must not be null.
    ASSERT_TRUE(screen_->WaitForText(PromptRow(time), kStep, shown)) << shown->Dump();
  }
  // Chooses `key` and waits for the input bar.
  void Choose(char key) {
    screen_->Type(std::string(1, key));
    ScreenGrid shown(25, 80);
    // The arrow with the cursor block right behind it is an input bar with nothing typed yet.
    ASSERT_TRUE(screen_->WaitForText("->▐", kStep, &shown)) << shown.Dump();
  }
  void ExpectEnd() {
    const ExitStatus status = screen_->WaitForExit(kStep);
    EXPECT_TRUE(status.IsExit(0)) << status.Describe();
  }

  NodeDir node_;
  std::unique_ptr<TmuxScreen> screen_;
};

std::vector<std::string> EmptyWall() {
  // One empty string for each of the 16 records: a wall without entries shows blank rows.
  return std::vector<std::string>(16);
}

TEST_F(E2eLocalVisit, WholeVisitOnTheDemoNode) {
  node_.CopyDemo();
  Start({"N0"});
  ScreenGrid shown(25, 80);
  WaitForPrompt("60:30", &shown);
  // Modes carry their stty names, and a leading minus means that the mode is off.
  EXPECT_EQ(screen_->TerminalModes().count("-icanon"), 1u) << "keys are read raw";

  // The wall, and the sysop's status line on row 25, all on red: painted
  // after the prompt's row, so waited for in turn.
  const std::string status = std::string(5, ' ') + "Fernhollow" + std::string(6, ' ') + "│ " +
                             "Demo Sysop" + std::string(12, ' ') + " │ " + "^T = Chat" +
                             std::string(19 + 4, ' ');
  screen_->ExpectSoon(
      [&status](const ScreenGrid& s) {
        ExpectGoldenScreen(s, "fresh_demo_wall");
        ExpectWallScreen(s, 1, EmptyWall(), "60:30");
        EXPECT_EQ(s.Span(25, 1, 80), status) << s.Dump();
        for (int column = 1; column <= 80; ++column) {
          EXPECT_EQ(s.At(25, column).bg, colour::kRed) << "status column " << column;
        }
        // The columns follow from the pieces of status: 5 + 10 + 6 cells put the first bar at 22,
        // the name starts at 24, and its 10 letters and 12 spaces with one more space put the
        // second bar at 47.
        EXPECT_EQ(s.At(25, 6).fg, colour::kLightGreen);   // Fernhollow
        EXPECT_EQ(s.At(25, 22).fg, colour::kBlack);       // │
        EXPECT_EQ(s.At(25, 24).fg, colour::kLightGreen);  // the caller's name
        EXPECT_EQ(s.At(25, 47).fg, colour::kBlack);       // │
        EXPECT_EQ(s.At(25, 49).fg, colour::kYellow);      // ^T = Chat
      },
      kStep);

  Choose('1');
  screen_->Type("Hello from tmux");
  ASSERT_TRUE(screen_->WaitForText("->Hello from tmux▐", kStep, &shown)) << shown.Dump();
  screen_->ExpectSoon(
      [&status](const ScreenGrid& s) {
        // The chosen key is echoed behind the prompt and stays there while the line is typed.
        EXPECT_EQ(s.Row(22), PromptRow("60:30") + " 1");
        EXPECT_EQ(s.Row(23), kAskRow);
        ExpectInputBar(s, 24, "Hello from tmux");
        EXPECT_EQ(s.Span(25, 1, 80), status) << "the status line stays";
      },
      kStep);

  screen_->Press("Enter");
  ExpectEnd();
  const std::string wall = node_.Read("CONVERS.TXT");
  ASSERT_EQ(wall.size(), 1280u);
  // The wall is written at its full size at once: the first entry goes into the last two records,
  // and the fourteen before it are zero bytes.
  EXPECT_EQ(wall.substr(0, 14 * 80), std::string(14 * 80, '\0'));
  EXPECT_EQ(RecordOf(wall, 15), Record(Heading("Demo Sysop", '1')));
  EXPECT_EQ(RecordOf(wall, 16), Record(EntryText("Hello from tmux")));

  // The terminal is handed back as it was: cooked, echoing, cursor shown,
  // keypad in its normal mode.
  const std::set<std::string> modes = screen_->TerminalModes();
  for (const char* mode : {"icanon", "echo", "icrnl", "opost", "onlcr", "isig", "ixon"}) {
    EXPECT_EQ(modes.count(mode), 1u) << mode;
  }
  // The flags stand for cursor shown, keypad mode and cursor-key mode, so 100 is a visible cursor
  // with both modes off. They are waited for because tmux may take in the door's last output after
  // the exit is seen.
  EXPECT_TRUE(
      screen_->WaitForFormat("#{cursor_flag}#{keypad_flag}#{keypad_cursor_flag}", "100", kStep))
      << screen_->Format("#{cursor_flag}#{keypad_flag}#{keypad_cursor_flag}");
  // 0 means that the terminal is on its normal screen, not the alternate one.
  EXPECT_EQ(screen_->Format("#{alternate_on}"), "0");
}

TEST_F(E2eLocalVisit, AWaitingDoorCostsNoProcessorTime) {
  node_.CopyDemo();
  Start({"N0"});
  ScreenGrid shown(25, 80);
  WaitForPrompt("60:30", &shown);
  // A spinning wait would take about 50 ticks in half a second.
  const long ticks = CpuTicksOver(screen_->ProgramPid(), 0.5);
  EXPECT_TRUE(ticks >= 0 && ticks <= 5) << ticks;
  screen_->Type("q");
  ExpectEnd();
}

TEST_F(E2eLocalVisit, UsageMessageWithoutANodeNumber) {
  node_.CopyDemo();
  // Taken once ahead of both runs, so a file left by the first would also fail the second.
  const auto before = node_.Snapshot();
  // X5 has a digit but not the N that must stand before it, and is answered like no argument at
  // all.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"X5"}}) {
    SCOPED_TRACE(arguments.empty() ? "no argument" : arguments.front());
    Start(arguments);
    ScreenGrid shown(25, 80);
    // The message's last line, so that the whole message has been shown.
    ASSERT_TRUE(screen_->WaitForText("so on.  Read the .docs", kStep, &shown)) << shown.Dump();
    // The message is found by its first line and the rest checked relative to it, so it may start
    // on any row.
    const int top = shown.FindRow("Note: You must now pass");
    EXPECT_EQ(shown.Row(top), "Note: You must now pass a node number to Natterboard, in the");
    EXPECT_EQ(shown.Row(top + 1), "      form Nx.  such as NATTER N0 (for a single-node bbs) or");
    EXPECT_EQ(shown.Row(top + 2), "      NATTER N1, NATTER N2, NATTER N3, NATTER N18 and");
    EXPECT_EQ(shown.Row(top + 3), "      so on.  Read the .docs for info on setting this up.");
    ExpectEnd();
    EXPECT_EQ(node_.Snapshot(), before) << "no file is touched";
  }
}

struct StageCase {
  const char* message;
  std::function<void(const NodeDir&)> spoil;
};

// The demo node's own link file.
std::vector<std::string> DemoLinkLines() {
  return fixtures::DoorSysLinkLines();
}

TEST_F(E2eLocalVisit, EachStageMessageStopsTheDoorWritingNothing) {
  const StageCase cases[] = {
      {"Unknown", [](const NodeDir& n) { n.Remove("LINKTO.BBS"); }},
      {"Not all 10 lines in LINKTO",
       [](const NodeDir& n) {
         auto lines = DemoLinkLines();
         // Leaves nine of the ten lines.
         lines.pop_back();
         n.WriteLinkFile(0, lines);
       }},
      {"L:2",
       [](const NodeDir& n) {
         auto lines = DemoLinkLines();
         // A signed 16-bit number ends at 32767.
         lines[7] = "40000";  // the IRQ, out of its 16-bit range
         n.WriteLinkFile(0, lines);
       }},
      {"Where's DOOR.SYS Door file?", [](const NodeDir& n) { n.Remove("DOOR.SYS"); }},
      {"ErrPars DOOR.SYS.",
       [](const NodeDir& n) { n.Write("DOOR.SYS", "COM0:\r\n38400\r\n8\r\n1\r\n"); }},
  };
  for (const StageCase& c : cases) {
    SCOPED_TRACE(c.message);
    NodeDir node;
    node.CopyDemo();
    c.spoil(node);
    // Taken after the spoiling, which changes the directory itself, so that any difference found
    // later is the door's doing.
    const auto before = node.Snapshot();
    TmuxScreen screen(node.path(), {NatterProgram(), "N0"});
    ScreenGrid shown(25, 80);
    ASSERT_TRUE(screen.WaitForText(c.message, kStep, &shown)) << shown.Dump();
    // The whole row is compared, so text before or after the message on its row fails.
    EXPECT_EQ(shown.Row(shown.FindRow(c.message)), c.message) << "one plain line";
    // Only the end is asked for; the exit status is left open.
    EXPECT_TRUE(screen.WaitForExit(kStep).ended);
    EXPECT_EQ(node.Snapshot(), before) << "nothing written";
  }
}

// A wall with one entry in colour, to see it shown and kept.
std::string OneEntryWall() {
  return std::string(14 * 80, '\0') + Record("`%Ann Lee `0winks") + Record("`0Hi `@there");
}

std::vector<std::string> OneEntryRows() {
  // Index 14 is record 15, the heading, and index 15 its text, both with the colour codes taken
  // out.
  std::vector<std::string> rows(16);
  rows[14] = "Ann Lee winks";
  rows[15] = "Hi there";
  return rows;
}

TEST_F(E2eLocalVisit, QuitAndAShortLineWriteNothing) {
  node_.CopyDemo();
  node_.Write("CONVERS.TXT", OneEntryWall());

  Start({"N0"});
  ScreenGrid shown(25, 80);
  WaitForPrompt("60:30", &shown);
  screen_->ExpectSoon(
      [](const ScreenGrid& s) {
        ExpectWallScreen(s, 1, OneEntryRows(), "60:30");
        EXPECT_EQ(s.At(17, 1).fg, colour::kWhite);       // Ann Lee
        EXPECT_EQ(s.At(17, 9).fg, colour::kLightGreen);  // winks
        EXPECT_EQ(s.At(18, 1).fg, colour::kLightGreen);  // Hi
        EXPECT_EQ(s.At(18, 4).fg, colour::kLightRed);    // there
      },
      kStep);
  screen_->Type("q");
  ExpectEnd();
  EXPECT_EQ(node_.Read("CONVERS.TXT"), OneEntryWall());

  Start({"N0"});
  WaitForPrompt("60:30", &shown);
  Choose('4');
  screen_->Type("ab");
  screen_->Press("Enter");
  // The door's last words to the caller go with its screen at the end; the
  // visit log tells what ended it.
  ExpectEnd();
  EXPECT_EQ(node_.Read("CONVERS.TXT"), OneEntryWall());
  EXPECT_NE(node_.Read("NATTER.LOG").find("\"Demo Sysop\" short line\n"), std::string::npos)
      << node_.Read("NATTER.LOG");
}

// The door draws on a screen of the terminal's own: at the end of a visit
// the sysop's terminal is as it was before, nothing of the wall left on it,
// in the terminal's own colours and modes. A stop message the screen showed
// is written below what was there, to be read after the end.
TEST_F(E2eLocalVisit, TheEndOfAVisitGivesTheTerminalBackAsItWas) {
  struct Case {
    const char* what;
    std::function<void(const NodeDir&)> prepare;
    const char* key;      // typed at the prompt, if it is reached
    const char* message;  // left below the shell's line, if any
  };
  const Case cases[] = {
      {"Q at the prompt", [](const NodeDir&) {}, "q", nullptr},
      {"a door directory that is not there",
       [](const NodeDir& n) { n.Write("SETUP.CFG", Record("/nonexistent/natter/")); }, nullptr,
       "Path not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NodeDir node;
    node.CopyDemo();
    c.prepare(node);
    TmuxScreen screen(node.path(), {"/bin/sh", "-c",
                                    "echo The shell before the visit; exec " +
                                        ShellQuote(NatterProgram()) + " N0"});
    ScreenGrid shown(25, 80);
    if (c.key) {
      ASSERT_TRUE(screen.WaitForText(PromptRow("60:30"), kStep, &shown)) << shown.Dump();
      screen.Type(c.key);
    }
    EXPECT_TRUE(screen.WaitForExit(kStep).ended);
    ASSERT_TRUE(screen.WaitForFormat("#{alternate_on}", "0", kStep));
    const ScreenGrid after = screen.Capture();
    EXPECT_EQ(after.Row(1), "The shell before the visit") << after.Dump();
    EXPECT_EQ(after.Row(2), c.message ? c.message : "") << after.Dump();
    EXPECT_EQ(after.FindRow("Natterboard"), 0) << after.Dump();
    EXPECT_EQ(after.FindRow("Fernhollow"), 0) << after.Dump();
    EXPECT_EQ(after.At(1, 1).fg, colour::kDefault);
  }
}

TEST_F(E2eLocalVisit, TheNinthEntryPushesTheFirstOut) {
  // The wall has room for eight entries of two records, so the ninth visit is the first that must
  // drop one.
  for (char key = '1'; key <= '9'; ++key) {
    SCOPED_TRACE(std::string("visit ") + key);
    CallerDetails caller;
    caller.firstName = "Caller";
    caller.lastName = std::string(1, key);
    // Called again on the same directory for each caller; the wall from the earlier visits has to
    // outlive it, or the entries checked at the end would be gone.
    node_.MakeNode(DropFormat::DoorSys, caller, false);
    Start({"N0"});
    ScreenGrid shown(25, 80);
    WaitForPrompt("60:30", &shown);
    Choose(key);
    screen_->Type(std::string("entry ") + key);
    screen_->Press("Enter");
    // The door must be gone before the next round rewrites the node's files.
    ExpectEnd();
  }
  // Entries 2 to 9, oldest first, each heading with its own verb and text.
  const std::string wall = node_.Read("CONVERS.TXT");
  ASSERT_EQ(wall.size(), 1280u);
  for (int k = 2; k <= 9; ++k) {
    const char key = static_cast<char>('0' + k);
    // Entry k is at records 2k - 3 and 2k - 2: entry 2 has moved up to records 1 and 2, and entry
    // 9 fills 15 and 16.
    EXPECT_EQ(RecordOf(wall, 2 * k - 3), Record(Heading(std::string("Caller ") + key, key)));
    EXPECT_EQ(RecordOf(wall, 2 * k - 2), Record(EntryText(std::string("entry ") + key)));
  }
}

}  // namespace
}  // namespace e2e
